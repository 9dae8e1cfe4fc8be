/*
 * Makes one radio button per item and keeps the checks in step with the stored index. A click and
 * a set from code both go through ShowIndex, then store the index and run the handler only if it
 * changed. Each resize lays the buttons out again.
 */
#include "demo/radiogroup.h"

#include <kest/qt/application.h>

#include <QFontMetrics>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

namespace kest {

TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Caption, Parent) {
  for (int Index = 0; Index < Items.size(); ++Index) {
    auto* Button = new QRadioButton(Items[Index], this);
    // Exclusivity is ours, so that "none selected" can be shown.
    Button->setAutoExclusive(false);
    connect(Button, &QRadioButton::clicked, this, [this, Index] { UserSelected(Index); });
    FButtons.push_back(Button);
  }
  ArrangeButtons();
}

// With -1 no button matches, so all are unchecked.
void TRadioGroup::ShowIndex(int Value) {
  for (int Index = 0; Index < Count(); ++Index) {
    QSignalBlocker Quiet(FButtons[Index]);
    FButtons[Index]->setChecked(Index == Value);
  }
}

void TRadioGroup::SetItemIndex(int Value) {
  if (Value < 0 || Value >= Count())
    Value = -1;
  ShowIndex(Value);
  if (Value == FItemIndex)
    return;
  // Stored before the handler runs, so a handler that reads the index sees the new one, and one
  // that sets the same index again returns above instead of recursing.
  FItemIndex = Value;
  if (FOnClick)
    FOnClick(this);
}

// Without Qt's exclusion a click on the checked button unchecks it, so ShowIndex has to check it
// again.
void TRadioGroup::UserSelected(int Index) {
  // A click on the selected item keeps it selected and changes nothing.
  ShowIndex(Index);
  if (Index == FItemIndex)
    return;
  FItemIndex = Index;
  if (FOnClick)
    TApplication::Guard([this] { FOnClick(this); });
}

void TRadioGroup::resizeEvent(QResizeEvent* Event) {
  QGroupBox::resizeEvent(Event);
  ArrangeButtons();
}

// The items share the room below the caption in equal bands, indented a
// little from the frame.
void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty())
    return;
  QRect Room = contentsRect();
  int Top = Room.top();
  // Whole pixels only: 3 items in 50 pixels get 16 each and leave 2 below.
  int Band = std::max(1, (Room.height()) / Count());
  for (int Index = 0; Index < Count(); ++Index)
    FButtons[Index]->setGeometry(Room.left() + ItemIndent, Top + Index * Band,
                                 Room.width() - ItemIndent - ItemRightGap, Band);
}

QSize TRadioGroup::minimumSizeHint() const {
  // What the current size has beyond its contents is the share of caption and frame.
  QSize Frame = size() - contentsRect().size();
  int Indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
  int Band = std::max(Indicator, QFontMetrics(font()).height());
  int Widest = 0;
  for (const QRadioButton* Button : FButtons)
    Widest = std::max(Widest, Button->sizeHint().width());
  return {Frame.width() + ItemIndent + Widest + ItemRightGap,
          Frame.height() + Band * std::max(1, Count())};
}

} // namespace kest
