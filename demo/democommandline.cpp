/*
 * Turns the program's arguments into a TCommandLine: options to run the window with, or a text and
 * a status to end with. ReadProgramArguments drops Qt's options from the raw argv, has
 * ReadCommandLine parse the decoded rest and then puts FILE's own bytes back. ReadCommandLine
 * checks for parse errors, help, version, a second file, the separator and the selection method in
 * that order, and the first of these to produce an answer ends the reading. Nothing is kept
 * between calls.
 */
#include "demo/democommandline.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kest {

namespace {

// Pairs a word of --select with the method it chooses. A new entry is accepted at once, but the
// help text and the error message list the words separately.
struct TSelectValue {
  const char* Name;
  TKestSelectMethod Method;
};

constexpr std::array<TSelectValue, 3> SelectValues{{
    {"range", smRange},
    {"rows", smCompleteRows},
    {"free", smFree},
}};

// The usage names the program by the name it was called with, without
// its folder (the parser would name the running application instead).
QString HelpText(const QCommandLineParser& Parser, const QStringList& Arguments) {
  QString Text = Parser.helpText();
  QString Program = Arguments.isEmpty() ? "kestdemo" : QFileInfo(Arguments.first()).fileName();
  // The parser's text begins with its own usage line. Everything before the first line break is
  // replaced, and the rest keeps that break.
  return "Usage: " + Program + " [options] [FILE]" + Text.mid(Text.indexOf('\n'));
}

// Run is false and the options are left at their defaults, so a caller must look at Run before
// using them. The output is the problem, a blank line and the full help.
TCommandLine Usage(const QCommandLineParser& Parser, const QStringList& Arguments,
                   const QString& Problem) {
  return {false, {}, UsageStatus, Problem + "\n\n" + HelpText(Parser, Arguments)};
}

// The application object's own options, which it takes out of argv when
// it starts; those of the first list take a value.
constexpr std::array<const char*, 15> QtOptionsWithValue{"platform",
                                                         "platformpluginpath",
                                                         "platformtheme",
                                                         "plugin",
                                                         "qmljsdebugger",
                                                         "display",
                                                         "geometry",
                                                         "title",
                                                         "name",
                                                         "style",
                                                         "stylesheet",
                                                         "session",
                                                         "qwindowgeometry",
                                                         "qwindowtitle",
                                                         "qwindowicon"};
constexpr std::array<const char*, 5> QtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// "-name" or "--name" of one of Names.
template <std::size_t N>
bool IsOneOf(const std::string& Argument, const std::array<const char*, N>& Names) {
  // Both "-style" and "--style" give "style". An argument without a dash, and a bare "-" or "--",
  // give an empty name, which the test below refuses.
  std::string Name = Argument.rfind("--", 0) == 0  ? Argument.substr(2)
                     : Argument.rfind("-", 0) == 0 ? Argument.substr(1)
                                                   : std::string();
  return std::any_of(Names.begin(), Names.end(),
                     [&](const char* Known) { return !Name.empty() && Name == Known; });
}

// A --separator value: one character other than a line break or a quote,
// or \t for a TAB; empty for any other.
std::string SeparatorOf(const QString& Value) {
  // The length is counted in UTF-8 bytes, so a letter such as "é" has two and is refused like "ab"
  // or an empty value. The two characters \t, as a shell passes them, become one TAB.
  const std::string Bytes = Value == "\\t" ? std::string("\t") : Value.toStdString();
  if (Bytes.size() != 1 || Bytes == "\r" || Bytes == "\n" || Bytes == "\"")
    return {};
  return Bytes;
}

// The format of FILE by its name and the options; false for a separator
// that cannot be.
bool ReadFileFormat(const QCommandLineParser& Parser, const QCommandLineOption& Separator,
                    const QCommandLineOption& Quoting, TDemoOptions& Options) {
  const bool Csv = QString::fromStdString(Options.FileName).endsWith(".csv", Qt::CaseInsensitive);
  Options.Quoting = Csv || Parser.isSet(Quoting);
  // An explicit --separator wins over the name's ending, and the ending over the default TAB. For
  // data.csv with --separator ";" the fields split at semicolons, while quoting stays on because
  // of the name.
  std::string Chosen = Parser.isSet(Separator) ? SeparatorOf(Parser.value(Separator))
                       : Csv                   ? std::string(1, ',')
                                               : Options.Separator;
  Options.Separator.swap(Chosen);
  // Empty can only come from a --separator value that SeparatorOf refused, as the other two
  // choices hold one character.
  return !Options.Separator.empty();
}

} // namespace

QString VersionText() {
  return QString("kestdemo ") + KEST_VERSION + "\n";
}

TCommandLine ReadProgramArguments(const std::vector<std::string>& Argv) {
  QStringList Arguments;
  std::vector<const std::string*> Raw;
  for (std::size_t Index = 0; Index < Argv.size(); ++Index) {
    const std::string& Argument = Argv[Index];
    bool AfterEnd = std::find(Argv.begin() + 1, Argv.begin() + Index, "--") != Argv.begin() + Index;
    if (Index > 0 && !AfterEnd && IsOneOf(Argument, QtOptionsWithValue)) {
      // Passes over the option's value as well: "kestdemo -platform offscreen a.txt" leaves
      // "kestdemo" and "a.txt". If the value is missing at the end, the index moves past the last
      // argument and the loop just ends.
      ++Index;
      continue;
    }
    if (Index > 0 && !AfterEnd && IsOneOf(Argument, QtFlags))
      continue;
    // Arguments and Raw grow together, so one index names the same argument in both; the search
    // for FILE below relies on it.
    Arguments.push_back(QString::fromLocal8Bit(Argument));
    Raw.push_back(&Argument);
  }
  TCommandLine Result = ReadCommandLine(Arguments);
  // The name is also empty after an error, the help or the version, since those results carry
  // default options.
  if (Result.Options.FileName.empty())
    return Result;
  // The file is the last argument that reads as its name: the parser saw
  // the decoded text, the file system wants the bytes.
  const QString Decoded = QFile::decodeName(Result.Options.FileName.c_str());
  // Runs from the last argument down to index 1, leaving out the program's name at 0. With three
  // entries it tries 2 and then 1. Without a match the encoded name from ReadCommandLine stays.
  for (std::size_t Index = Raw.size(); Index-- > 1;)
    if (Arguments[static_cast<qsizetype>(Index)] == Decoded) {
      Result.Options.FileName = *Raw[Index];
      break;
    }
  return Result;
}

TCommandLine ReadCommandLine(const QStringList& Arguments) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      "The sortable grid's demo window on FILE, a TAB-separated text file, or without it on "
      "KestDemo.dat in the current directory.");
  // Its own help option: the parser's built-in one would add Qt's options,
  // which the application has already taken out.
  QCommandLineOption Help({"h", "help"}, "Shows these options.");
  QCommandLineOption Version("version", "Shows the program's version.");
  QCommandLineOption Select("select",
                            "How the grid's marks follow the mouse and the keys: range (the "
                            "default), rows (complete rows) or free (single cells).",
                            "range|rows|free");
  QCommandLineOption Clipboard("clipboard", "Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste the "
                                            "marked cells through the clipboard.");
  QCommandLineOption PasteToCursor("paste-to-cursor",
                                   "Ctrl+V pastes at the current cell instead of the first "
                                   "marked cell.");
  QCommandLineOption Separator(
      "separator",
      "The character between FILE's fields: one ASCII character, or \\t for "
      "a TAB (the default; a comma for a name ending in .csv).",
      "CHAR");
  QCommandLineOption Quoting("quoting", "FILE's fields may be in quotes, holding separators, "
                                        "quotes and line breaks (the default for a name ending "
                                        "in .csv).");
  QCommandLineOption Natural("natural", "Text sorts and header clicks order runs of digits by "
                                        "their value: File1, file2, File10.");
  Parser.addOptions({Help, Version, Select, Clipboard, PasteToCursor, Separator, Quoting, Natural});
  Parser.addPositionalArgument("FILE",
                               "The file to open, save and reload instead of KestDemo.dat; its "
                               "first column keeps its own texts.",
                               "[FILE]");
  // Parse errors come before the help: "--help --bogus" prints the problem with UsageStatus, not
  // the plain help with status 0.
  if (!Parser.parse(Arguments))
    return Usage(Parser, Arguments, Parser.errorText());
  // Help and version are answered before the files and values are checked, so they work even
  // beside two files or a bad separator.
  if (Parser.isSet(Help))
    return {false, {}, 0, HelpText(Parser, Arguments)};
  if (Parser.isSet(Version))
    return {false, {}, 0, VersionText()};
  const QStringList Files = Parser.positionalArguments();
  if (Files.size() > 1)
    return Usage(Parser, Arguments, "Unknown argument '" + Files[1] + "'; give one file.");
  TCommandLine Result;
  // The parser holds text, while FileName holds bytes in the file system's encoding.
  // ReadProgramArguments later replaces them with the exact bytes from argv.
  if (!Files.isEmpty())
    Result.Options.FileName = QFile::encodeName(Files.first()).toStdString();
  Result.Options.EnableClipboardShortcuts = Parser.isSet(Clipboard);
  Result.Options.PasteToCursor = Parser.isSet(PasteToCursor);
  Result.Options.NaturalOrder = Parser.isSet(Natural);
  // Needs FileName to be set already, because its ending picks the default format. It also runs
  // without a FILE, so a bad separator is refused in that case too.
  if (!ReadFileFormat(Parser, Separator, Quoting, Result.Options))
    return Usage(Parser, Arguments,
                 "Unknown value '" + Parser.value(Separator) +
                     "' for --separator; give one ASCII character other than a line break or a "
                     "quote, or \\t.");
  // Leaves SelectMethod at smRange and SelectMethodChosen false, which sets this apart from an
  // explicit --select=range.
  if (!Parser.isSet(Select))
    return Result;
  QString Value = Parser.value(Select);
  // The words must match exactly, including case: "rows" is found, "Rows" ends in the usage error
  // below.
  for (const TSelectValue& Known : SelectValues)
    if (Value == Known.Name) {
      Result.Options.SelectMethod = Known.Method;
      Result.Options.SelectMethodChosen = true;
      return Result;
    }
  return Usage(Parser, Arguments,
               "Unknown value '" + Value + "' for --select; use range, rows or free.");
}

} // namespace kest
