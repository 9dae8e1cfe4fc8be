// The main of every widget test program: one application object for all
// tests, on Qt's offscreen platform unless the environment names another.
// Listing the tests needs no application at all.
#include <kest/qt/application.h>

#include <gtest/gtest.h>

int main(int Argc, char** Argv) {
  testing::InitGoogleTest(&Argc, Argv);
  if (GTEST_FLAG_GET(list_tests))
    return RUN_ALL_TESTS();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  kest::TApplication Application(Argc, Argv);
  Application.SetTitle("KestTest");
  QApplication::setStyle("Fusion");
  return RUN_ALL_TESTS();
}
