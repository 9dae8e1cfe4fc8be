/*
 * Runs one handler for clicks by the user and for changes from code.
 */
#include "demo/checkbox.h"

#include <kest/qt/application.h>

#include <QSignalBlocker>

namespace kest {

TCheckBox::TCheckBox(const QString& Caption, QWidget* Parent) : QCheckBox(Caption, Parent) {
  connect(this, &QCheckBox::clicked, this, [this] {
    if (FOnClick)
      TApplication::Guard([this] { FOnClick(this); });
  });
}

void TCheckBox::SetChecked(bool Value) {
  if (Value == isChecked())
    return;
  {
    // Listeners of toggled hear nothing; clicked is not emitted by setChecked anyway.
    QSignalBlocker Quiet(this);
    setChecked(Value);
  }
  if (FOnClick)
    FOnClick(this);
}

} // namespace kest
