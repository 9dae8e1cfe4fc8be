/*
 * Checks the clipboard wrapper against Qt's own clipboard, which serves as the independent view of
 * what was stored. Text is written through the wrapper and read both ways, and presence is tested
 * after changes made behind its back.
 */
#include <kest/qt/qtclipboard.h>
#include "tests/support/params.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

struct TClipboardTextCase : TNamedCase {
  std::string Put, System, Back;
};

class QtClipboardText : public testing::TestWithParam<TClipboardTextCase> {};

TEST_P(QtClipboardText, GoesToTheSystemClipboardAndComesBackAsUtf8) {
  const TClipboardTextCase& Case = GetParam();
  TQtClipboard Clipboard;
  Clipboard.SetText(Case.Put);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(Case.System));
  EXPECT_EQ(Clipboard.Text(), Case.Back);
}

// The lone byte 0xFC is not valid UTF-8 and is taken as Windows-1252, so it comes back as the
// two-byte UTF-8 form of ü.
INSTANTIATE_TEST_SUITE_P(Texts, QtClipboardText,
                         testing::Values(TClipboardTextCase{"Utf8", "Grüße\tKiel\r\n",
                                                            "Grüße\tKiel\r\n", "Grüße\tKiel\r\n"},
                                         TClipboardTextCase{"Cp1252", "M\xFCller", "Müller",
                                                            "Müller"},
                                         TClipboardTextCase{"Empty", "", "", ""}),
                         CaseName());

TEST(QtClipboard, HasTextFollowsTheSystemClipboard) {
  TQtClipboard Clipboard;
  // The clipboard is shared by the whole process, so text left by an earlier test must go first.
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(Clipboard.HasText());
  QGuiApplication::clipboard()->setText("x");
  EXPECT_TRUE(Clipboard.HasText());
  EXPECT_EQ(Clipboard.Text(), "x");
}

} // namespace
} // namespace kest::test
