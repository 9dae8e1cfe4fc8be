// A check box whose click handler runs when the user clicks it and when its
// state is set from code and changes; set from code, the handler runs
// nested in the caller and its errors reach the caller.
#pragma once

#include <QCheckBox>

#include <functional>

namespace kest {

class TCheckBox : public QCheckBox {
public:
  using TClickEvent = std::function<void(QObject* Sender)>;

  explicit TCheckBox(const QString& Caption, QWidget* Parent = nullptr);

  bool Checked() const { return isChecked(); }
  void SetChecked(bool Value);

  void SetOnClick(TClickEvent Handler) { FOnClick = std::move(Handler); }

private:
  TClickEvent FOnClick;
};

} // namespace kest
