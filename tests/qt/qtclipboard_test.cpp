#include <kest/platform/qt/qtclipboard.h>

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

TEST(QtClipboardTest, TextGoesToTheSystemClipboardAndComesBackAsUtf8) {
  struct {
    const char* Name;
    std::string Put, System, Back;
  } const Cases[] = {
      {"utf-8", "Grüße\tKiel\r\n", "Grüße\tKiel\r\n", "Grüße\tKiel\r\n"},
      {"cp1252", "M\xFCller", "Müller", "Müller"},
      {"empty", "", "", ""},
  };
  TQtClipboard Clipboard;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Clipboard.SetText(Case.Put);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(Case.System));
    EXPECT_EQ(Clipboard.Text(), Case.Back);
  }
}

TEST(QtClipboardTest, HasTextFollowsTheSystemClipboard) {
  TQtClipboard Clipboard;
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(Clipboard.HasText());
  QGuiApplication::clipboard()->setText("x");
  EXPECT_TRUE(Clipboard.HasText());
  EXPECT_EQ(Clipboard.Text(), "x");
}

} // namespace
} // namespace kest::test
