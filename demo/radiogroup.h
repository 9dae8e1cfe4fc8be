// A captioned group of radio buttons with one selected item or none
// (ItemIndex -1). The click handler runs whenever the index changes: by a
// click, or from code, where it runs nested in the caller and its errors
// reach the caller.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>
#include <vector>

class QRadioButton;

namespace kest {

class TRadioGroup : public QGroupBox {
public:
  using TClickEvent = std::function<void(QObject* Sender)>;

  TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent = nullptr);

  int ItemIndex() const { return FItemIndex; }
  // An index outside the items selects none.
  void SetItemIndex(int Value);
  int Count() const { return static_cast<int>(FButtons.size()); }
  QRadioButton* Button(int Index) const { return FButtons.at(static_cast<std::size_t>(Index)); }

  void SetOnClick(TClickEvent Handler) { FOnClick = std::move(Handler); }

  // The smallest group that shows its caption's line and every item whole:
  // each item gets its indicator's and its text's height.
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  void ShowIndex(int Value);
  void UserSelected(int Index);
  void ArrangeButtons();

  static constexpr int ItemIndent = 6;
  static constexpr int ItemRightGap = 2;

  std::vector<QRadioButton*> FButtons;
  int FItemIndex = -1;
  TClickEvent FOnClick;
};

} // namespace kest
