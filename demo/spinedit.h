// A spin edit whose text is the truth: the value reads the shown text, a
// text that is no integer reads as the minimum. Writing the value clamps it
// into the range (no range when minimum and maximum are equal) and runs the
// change handler at once, nested in the caller, when the shown text changes;
// its errors reach the caller. Each keystroke and each step of 1 by the
// arrow keys or the buttons runs the handler too, guarded by the
// application object.
#pragma once

#include <QAbstractSpinBox>

#include <functional>

namespace kest {

class TSpinEdit : public QAbstractSpinBox {
public:
  using TChangeEvent = std::function<void(QObject* Sender)>;

  explicit TSpinEdit(QWidget* Parent = nullptr);

  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  void SetRange(int MinValue, int MaxValue);

  int Value() const;
  void SetValue(int Value);

  // The shown text, as the user sees it.
  QString Text() const;

  void SetOnChange(TChangeEvent Handler) { FOnChange = std::move(Handler); }

  void stepBy(int Steps) override;

protected:
  StepEnabled stepEnabled() const override;

private:
  bool Unlimited() const { return FMinValue == FMaxValue; }
  void UserChangedText();

  int FMinValue = 0;
  int FMaxValue = 0;
  bool FSettingFromCode = false;
  TChangeEvent FOnChange;
};

} // namespace kest
