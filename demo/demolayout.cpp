/*
 * Enlarges a window's designed layout until its captions fit the font in use. Design records each
 * control with its designed rectangle; Scale then derives one horizontal and one vertical factor
 * from the font and the neediest caption, and places all recorded controls by them. Scaled,
 * ScaledWidth and ScaledHeight apply the same factors to other measures, so they give final values
 * only after Scale.
 */
#include "demo/demolayout.h"

#include "demo/radiogroup.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace kest {

namespace {

// Captions are measured without their mnemonic marks.
double TextWidth(const QWidget& Widget, QString Text) {
  return QFontMetricsF(Widget.font()).horizontalAdvance(Text.remove('&'));
}

int Ceil(double Value) {
  return static_cast<int>(std::ceil(Value));
}

QSize PushButtonNeed(const QPushButton& Button) {
  const QStyle* Style = Button.style();
  int Margins = Style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &Button) +
                2 * Style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &Button);
  int Icon = Button.icon().isNull() ? 0 : Button.iconSize().width() + 4;
  return {Ceil(TextWidth(Button, Button.text())) + Icon + Margins,
          Ceil(QFontMetricsF(Button.font()).height()) + Margins / 2};
}

QSize CheckBoxNeed(const QCheckBox& Box) {
  int Indicator = Box.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &Box);
  return {Box.sizeHint().width(), std::max(Indicator, Ceil(QFontMetricsF(Box.font()).height()))};
}

} // namespace

QSize TDemoLayout::CaptionNeed(const QWidget& Widget) {
  if (auto* Group = dynamic_cast<const TRadioGroup*>(&Widget))
    return Group->minimumSizeHint();
  if (auto* Box = qobject_cast<const QCheckBox*>(&Widget))
    return CheckBoxNeed(*Box);
  if (auto* Button = qobject_cast<const QPushButton*>(&Widget))
    return PushButtonNeed(*Button);
  if (auto* Label = qobject_cast<const QLabel*>(&Widget))
    return {Ceil(TextWidth(*Label, Label->text())), Ceil(QFontMetricsF(Label->font()).height())};
  // A default QSize is -1 by -1, so the tests for a need above 0 in Scale pass over such a
  // control.
  return {};
}

// Only the pointer is kept, so the control must still exist when Scale runs.
void TDemoLayout::Design(QWidget* Widget, QRect Designed) {
  FPlaces.push_back({Widget, Designed});
}

// One spare pixel per need keeps rounding of the scaled edges from taking
// the last pixel of a caption's room.
void TDemoLayout::Scale(const QFont& Font) {
  QFontMetricsF Metrics(Font);
  double CharWidth =
      Metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
  // The factors start afresh from the font and never fall below 1, so a smaller font leaves the
  // designed size.
  FScaleX = std::max(1.0, CharWidth / DesignCharWidth);
  FScaleY = std::max(1.0, Metrics.height() / DesignCharHeight);
  for (const TPlace& Place : FPlaces) {
    QSize Need = CaptionNeed(*Place.Widget);
    // A caption needing 89 pixels in a designed width of 60 asks for (89 + 1) / 60 = 1.5, and the
    // whole layout widens by that, not just this control.
    if (Need.width() > 0 && Place.Designed.width() > 0)
      FScaleX = std::max(FScaleX, (Need.width() + 1.0) / Place.Designed.width());
    if (Need.height() > 0 && Place.Designed.height() > 0)
      FScaleY = std::max(FScaleY, (Need.height() + 1.0) / Place.Designed.height());
  }
  // A second pass, because any control in the first may still raise the factors.
  for (const TPlace& Place : FPlaces)
    Place.Widget->setGeometry(Scaled(Place.Designed));
}

QRect TDemoLayout::Scaled(QRect Designed) const {
  // Edges are rounded, not widths, so neighbours that touch in the design still touch. At a factor
  // of 1.5, a control from 3 to 6 goes from 5 to 9, and one starting at 6 starts at 9.
  int Left = static_cast<int>(std::lround(Designed.left() * FScaleX));
  int Top = static_cast<int>(std::lround(Designed.top() * FScaleY));
  int Right = static_cast<int>(std::lround((Designed.left() + Designed.width()) * FScaleX));
  int Bottom = static_cast<int>(std::lround((Designed.top() + Designed.height()) * FScaleY));
  return {Left, Top, Right - Left, Bottom - Top};
}

int TDemoLayout::ScaledWidth(int Width) const {
  return static_cast<int>(std::lround(Width * FScaleX));
}

int TDemoLayout::ScaledHeight(int Height) const {
  return static_cast<int>(std::lround(Height * FScaleY));
}

} // namespace kest
