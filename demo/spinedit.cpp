#include "demo/spinedit.h"

#include <kest/qt/application.h>

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <climits>

namespace kest {

TSpinEdit::TSpinEdit(QWidget* Parent) : QAbstractSpinBox(Parent) {
  // Only what can grow into an integer can be typed; "" and "-" read as
  // the minimum.
  lineEdit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,10}"), this));
  lineEdit()->setText("0");
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { UserChangedText(); });
}

void TSpinEdit::SetRange(int MinValue, int MaxValue) {
  FMinValue = MinValue;
  FMaxValue = std::max(MinValue, MaxValue);
}

QString TSpinEdit::Text() const {
  return lineEdit()->text();
}

int TSpinEdit::Value() const {
  bool Ok = false;
  int Result = Text().toInt(&Ok, 10);
  return Ok ? Result : FMinValue;
}

void TSpinEdit::SetValue(int Value) {
  if (!Unlimited())
    Value = std::clamp(Value, FMinValue, FMaxValue);
  QString Shown = QString::number(Value);
  if (Shown == Text())
    return;
  {
    // The handler runs below, outside Qt's signal, so that its errors reach
    // whoever set the value.
    FSettingFromCode = true;
    lineEdit()->setText(Shown);
    FSettingFromCode = false;
  }
  if (FOnChange)
    FOnChange(this);
}

void TSpinEdit::UserChangedText() {
  if (FSettingFromCode || !FOnChange)
    return;
  TApplication::Guard([this] { FOnChange(this); });
}

// Steps come from the user (arrow keys, buttons, wheel): the handler is
// guarded like any other user event.
void TSpinEdit::stepBy(int Steps) {
  long long Next = static_cast<long long>(Value()) + Steps;
  Next = std::clamp<long long>(Next, Unlimited() ? INT_MIN : FMinValue,
                               Unlimited() ? INT_MAX : FMaxValue);
  QString Shown = QString::number(Next);
  if (Shown != Text())
    lineEdit()->setText(Shown);
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  if (Unlimited())
    return StepUpEnabled | StepDownEnabled;
  StepEnabled Result = StepNone;
  if (Value() < FMaxValue)
    Result |= StepUpEnabled;
  if (Value() > FMinValue)
    Result |= StepDownEnabled;
  return Result;
}

} // namespace kest
