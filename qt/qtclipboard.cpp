/*
 * Each call goes straight to Qt's global clipboard and keeps no copy here, so a QGuiApplication
 * must exist before one of them runs.
 */
#include <kest/qt/qtclipboard.h>

#include "qt/qttext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kest {

bool TQtClipboard::HasText() const {
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  return Data && Data->hasText();
}

std::string TQtClipboard::Text() const {
  return FromQString(QGuiApplication::clipboard()->text());
}

void TQtClipboard::SetText(std::string Text) {
  QGuiApplication::clipboard()->setText(ToQString(Text));
}

} // namespace kest
