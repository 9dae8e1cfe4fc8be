// Takes the place of the modal error box while a test runs and keeps what
// the application object would have shown.
#pragma once

#include <kest/qt/application.h>

#include <ostream>
#include <string>
#include <vector>

namespace kest::test {

struct TShownError {
  std::string Caption;
  std::string Text;
  friend bool operator==(const TShownError&, const TShownError&) = default;
  friend std::ostream& operator<<(std::ostream& Out, const TShownError& Error) {
    return Out << "[" << Error.Caption << "] " << Error.Text;
  }
};

class TErrorBoxSpy {
public:
  TErrorBoxSpy() {
    TApplication::Instance()->SetErrorBox(
        [this](const std::string& Caption, const std::string& Text) {
          Shown.push_back({Caption, Text});
        });
  }
  ~TErrorBoxSpy() { TApplication::Instance()->SetErrorBox({}); }
  TErrorBoxSpy(const TErrorBoxSpy&) = delete;
  TErrorBoxSpy& operator=(const TErrorBoxSpy&) = delete;

  std::vector<TShownError> Shown;
};

} // namespace kest::test
