// Sections:
//   building the window (layout, fonts, tab order, handlers)
//   the data file and the grid's dimensions
//   sorting and key options
//   searching
//   inserting and deleting
#include "demo/KestDem_.h"

#include <kest/platform/files.h>
#include <kest/platform/runthenrestore.h>
#include <kest/qt/application.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <string>

namespace kest {

TForm1* Form1 = nullptr;
bool SearchRowWise = false;
int LabelledRowCount = 0;

namespace {

// The designed client area; positions and sizes are in pixels at 96 dpi
// for the small system font, scaled to the window's font by TDemoLayout.
constexpr int DesignWidth = 623;
constexpr int DesignHeight = 406;
constexpr QRect DesignGrid(8, 8, 609, 241);
// The base grid's default cell size, designed for the same font.
constexpr int DesignColWidth = 64;
constexpr int DesignRowHeight = 24;

// The nearest available faces of the designed fonts: an 8 point sans
// serif for the window, a narrow one for "Descending".
QFont WindowFont(int PixelSize) {
  QFont Font;
  Font.setFamilies({"DejaVu Sans", "Liberation Sans", "Sans Serif"});
  Font.setPixelSize(PixelSize);
  return Font;
}

QFont NarrowFont() {
  QFont Font;
  Font.setFamilies({"Liberation Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"});
  Font.setStretch(QFont::Condensed);
  Font.setPixelSize(11);
  return Font;
}

// Black while the control is enabled; disabled, it keeps the greyed text
// that tells a user it cannot be clicked.
void SetBlackText(QWidget* Widget) {
  QPalette Palette = Widget->palette();
  for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
    Palette.setColor(Group, QPalette::ButtonText, Qt::black);
    Palette.setColor(Group, QPalette::WindowText, Qt::black);
  }
  Widget->setPalette(Palette);
}

// The options are for marking and copying cells: with any of them Shift
// extends from the anchor (the base grid's range selection), Ctrl adds,
// and columns can be sized, as users of spreadsheets expect. Without
// options the grid keeps its designed settings.
bool ExtendedMarks(const TDemoOptions& Options) {
  return Options.SelectMethodChosen || Options.EnableClipboardShortcuts || Options.PasteToCursor;
}

template <class TWidget> TWidget* Place(TWidget* Widget, const char* Name, QRect Geometry) {
  Widget->setObjectName(Name);
  Widget->setGeometry(Geometry);
  return Widget;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption, QRect Geometry,
                        bool Default = false) {
  auto* Button = Place(new QPushButton(Caption, Parent), Name, Geometry);
  Button->setDefault(Default);
  return Button;
}

TSpinEdit* MakeSpinEdit(QWidget* Parent, const char* Name, QRect Geometry, int Min, int Max,
                        int Value) {
  auto* Spin = Place(new TSpinEdit(Parent), Name, Geometry);
  Spin->SetRange(Min, Max);
  Spin->SetValue(Value);
  return Spin;
}

QFrame* MakePanel(QWidget* Parent, const char* Name, QRect Geometry) {
  auto* Panel = Place(new QFrame(Parent), Name, Geometry);
  Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel->setLineWidth(1);
  return Panel;
}

// The busy cursor while a file is read or written.
class TBusyCursor {
public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

std::string RowLabel(int Row) {
  return "#" + std::to_string(Row);
}

// Room for seven digits in each count box of a user's file, in designed
// pixels; what lies right of the boxes moves over by it.
constexpr int CountBoxExtra = 36;

// Each text's hash, with its length, folded into Hash: enough to tell any
// edit apart, and the library's hash takes eight bytes a step, which keeps
// the look at a grid of ten million rows short.
void Mix(std::uint64_t& Hash, std::string_view Bytes) {
  Hash = (Hash ^ (std::hash<std::string_view>{}(Bytes) + Bytes.size())) * 1099511628211ULL;
}

// The answers of the questions; the last one of each keeps the file.
const TApplication::TQuestion PartialLoadQuestion{
    "The file was not read to its end, so the grid holds only part of it.\n"
    "Saving now would replace the whole file with that part.",
    {"Save the part", "Keep the file"},
    1};
const TApplication::TQuestion ChangedOnDiskQuestion{
    "The file has changed on disk since it was loaded or saved.\n"
    "Saving now would replace those changes.",
    {"Overwrite", "Keep the file"},
    1};
const TApplication::TQuestion UnsavedQuestion{
    "The grid has changes that are not saved.", {"Save", "Discard", "Cancel"}, 2};

} // namespace

// --- building the window -----------------------------------------------------------------

TForm1::TForm1(const TDemoOptions& Options, QWidget* Parent)
    : QWidget(Parent), FGrid(std::make_unique<TKestGrid>()), KestGrid1(*FGrid) {
  // Each window starts the program's state afresh.
  Form1 = this;
  SearchRowWise = false;
  LabelledRowCount = 0;
  BuildWindow(Options);
  ConnectHandlers();
  SetTabOrder();
  if (FUserFile) {
    FCreatePending = true;
    return;
  }
  TApplication::Guard([this] { FormCreate(this); });
}

// A user's file may be large: the window paints itself once before it is
// loaded, so that the user sees it (with the busy cursor) meanwhile.
void TForm1::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (!FCreatePending)
    return;
  FCreatePending = false;
  QTimer::singleShot(0, this, [this] {
    repaint();
    TApplication::Guard([this] { FormCreate(this); });
  });
}

// The view leaves the grid before the grid goes.
TForm1::~TForm1() {
  delete KestGrid1View;
  if (Form1 == this)
    Form1 = nullptr;
}

void TForm1::BuildWindow(const TDemoOptions& Options) {
  setObjectName("Form1");
  FUserFile = !Options.FileName.empty();
  FDataFile = FUserFile ? Options.FileName : DataFileName;
  if (FUserFile) {
    FSeparator = Options.Separator;
    KestGrid1.SetQuoting(Options.Quoting);
  }
  setWindowTitle(FUserFile ? QFileInfo(QFile::decodeName(FDataFile.c_str())).fileName()
                           : QString("Form1"));
  setFont(WindowFont(11));

  KestGrid1.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing |
                       goTabs | (ExtendedMarks(Options) ? goRangeSelect | goColSizing : 0u));
  KestGrid1.SetExtendedSelection(ExtendedMarks(Options));
  KestGrid1.SetKeyType(soString);
  KestGrid1.SetKeyPos(1);
  KestGrid1.SetKeyLen(2147483647);
  KestGrid1.SetUseFixed(hfNot);
  KestGrid1.SetSearchSubstring(false);
  KestGrid1.SetEnableClipboardShortcuts(Options.EnableClipboardShortcuts);
  KestGrid1.SetPasteToCursor(Options.PasteToCursor);
  KestGrid1.SetClickSortCols(false);
  KestGrid1.SetClickSortRows(false);
  KestGrid1.SetSortDescending(false);
  KestGrid1.SetReverseSearch(false);
  KestGrid1.SetSavedFixedRows(1);
  KestGrid1.SetSavedFixedCols(1);
  KestGrid1.SetDateTimeFormat("dd.MM.yy hh:mm:ss");
  KestGrid1.SetShortYearExpand(true);
  KestGrid1.SetShortYearBorder(10);
  KestGrid1.SetNaturalOrder(Options.NaturalOrder);
  KestGrid1.SetSelectMethod(Options.SelectMethod);
  KestGrid1.SetSelectionColor(clRed);
  KestGrid1.SetSelectionTextColor(clWhite);
  KestGrid1.SetFreezeSelection(false);
  KestGrid1View = Place(new TGridView(KestGrid1, this), "KestGrid1", DesignGrid);
  FDesignWidth = DesignWidth;
  FDesignGrid = DesignGrid;
  FFollowCounts = FUserFile || Options != TDemoOptions{};
  if (FFollowCounts)
    for (QObject* Watched : std::initializer_list<QObject*>{
             KestGrid1View, KestGrid1View->viewport(), KestGrid1View->Editor()})
      Watched->installEventFilter(this);

  AllowClickSortCols =
      Place(new TCheckBox("Cols <-", this), "AllowClickSortCols", {8, 256, 57, 17});
  Label9 = Place(new QLabel("Clicksort", this), "Label9", {66, 257, 40, 13});
  AllowClickSortRows =
      Place(new TCheckBox("-> Rows", this), "AllowClickSortRows", {112, 256, 57, 17});
  // The box stands to the right of its caption, at the panel's edge: it
  // stays above the panel so that the edge does not cut it.
  AllowClickSortRows->setLayoutDirection(Qt::RightToLeft);
  Label3 = Place(new QLabel("At all", this), "Label3", {56, 272, 23, 13});
  Label4 = Place(new QLabel("Fixed", this), "Label4", {120, 272, 25, 13});
  Label2 = Place(new QLabel("Columns", this), "Label2", {8, 288, 40, 13});
  // The sample's counts stay below 1000; a user's file may hold far more.
  const int MaxCount = FUserFile ? std::numeric_limits<int>::max() : 1000;
  ColCnt = MakeSpinEdit(this, "ColCnt", {56, 288, 41, 22}, 0, MaxCount, 0);
  FixCol = MakeSpinEdit(this, "FixCol", {112, 288, 41, 22}, 0, MaxCount, 0);
  Label1 = Place(new QLabel("Rows", this), "Label1", {8, 312, 27, 13});
  RowCnt = MakeSpinEdit(this, "RowCnt", {56, 312, 41, 22}, 0, MaxCount, 0);
  FixRow = MakeSpinEdit(this, "FixRow", {112, 312, 41, 22}, 0, MaxCount, 0);
  Key_Type = Place(new TRadioGroup("KeyType", {"String", "Case Sens", "Numeric", "Date"}, this),
                   "Key_Type", {8, 336, 81, 65});
  Key_Type->SetItemIndex(0);
  Use_fixed = Place(new TRadioGroup("Use Fixed", {"No", "Smart", "Yes"}, this), "Use_fixed",
                    {96, 336, 65, 65});
  Panel3 = MakePanel(this, "Panel3", {168, 256, 305, 73});
  Panel2 = MakePanel(this, "Panel2", {168, 336, 353, 65});
  Panel1 = MakePanel(this, "Panel1", {480, 256, 137, 73});
  loadBtn = MakeButton(this, "loadBtn", "Reload", {528, 336, 43, 25}, true);
  SaveBtn = MakeButton(this, "SaveBtn", "Save", {576, 336, 41, 25});
  AbbruchBtn = MakeButton(this, "AbbruchBtn", "&Bye", {568, 376, 51, 25});
  AbbruchBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  BuildSortPanel();
  BuildSearchPanel();
  BuildInsertPanel();
  AllowClickSortRows->raise();
  if (FUserFile) {
    WidenCountBoxes();
    // Save gives the file back as loaded: line ends, short lines, a mark.
    KestGrid1.SetKeepFileLayout(true);
    FProgress = std::make_unique<TDemoProgress>(this);
    KestGrid1.SetOnProgress([this](TObject*, long long Done, long long Total) {
      return FProgress->Report(Done, Total);
    });
  }
  ScaleToFont();
}

// Every control, the grid and the window itself take their designed
// geometry in units of the window's font; the strip below the grid is
// remembered as placed, for resizeEvent.
void TForm1::ScaleToFont() {
  for (QWidget* Parent : std::initializer_list<QWidget*>{this, Panel1, Panel2, Panel3})
    for (QWidget* Widget : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      FLayout.Design(Widget, Widget->geometry());
  FLayout.Scale(font());
  KestGrid1.SetDefaultColWidth(FLayout.ScaledWidth(DesignColWidth));
  KestGrid1.SetDefaultRowHeight(FLayout.ScaledHeight(DesignRowHeight));
  FDesignSize = FLayout.Scaled(QRect(0, 0, FDesignWidth, DesignHeight)).size();
  resize(FDesignSize);
  setMinimumSize(FDesignSize);
  for (QWidget* Widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (Widget != KestGrid1View)
      FStrip.emplace_back(Widget, Widget->geometry());
}

// A user's file may have millions of rows: each count box grows by room
// for the digits, the fixed counts' boxes and labels move right of the
// counts', and the panels, buttons and grid make the same room.
void TForm1::WidenCountBoxes() {
  const int Extra = CountBoxExtra;
  for (TSpinEdit* Box : {ColCnt, RowCnt})
    Box->setGeometry(Box->geometry().adjusted(0, 0, Extra, 0));
  for (QWidget* Widget : std::initializer_list<QWidget*>{FixCol, FixRow})
    Widget->setGeometry(Widget->geometry().adjusted(Extra, 0, 2 * Extra, 0));
  for (QWidget* Widget : std::initializer_list<QWidget*>{Label4, AllowClickSortRows})
    Widget->move(Widget->x() + Extra, Widget->y());
  for (QWidget* Widget :
       std::initializer_list<QWidget*>{Panel3, Panel2, Panel1, loadBtn, SaveBtn, AbbruchBtn})
    Widget->move(Widget->x() + 2 * Extra, Widget->y());
  FDesignWidth += 2 * Extra;
  FDesignGrid.adjust(0, 0, 2 * Extra, 0);
  KestGrid1View->setGeometry(FDesignGrid);
}

void TForm1::BuildSortPanel() {
  QWidget* P = Panel3;
  SpaltenSortBtn = MakeButton(P, "SpaltenSortBtn", "Sort complete Cols", {8, 8, 97, 25}, true);
  SortCols = MakeButton(P, "SortCols", "Sort every Col", {112, 8, 73, 25});
  SortThisCol = MakeButton(P, "SortThisCol", "Sort Col", {192, 8, 51, 25});
  SortThisRow = MakeButton(P, "SortThisRow", "Sort Row", {250, 8, 49, 25});
  format = Place(new QLineEdit("format", P), "format", {196, 34, 104, 21});
  ZeilenSortBtn = MakeButton(P, "ZeilenSortBtn", "Sort complete Rows", {8, 40, 97, 25});
  SortRows = MakeButton(P, "SortRows", "Sort every Row", {110, 40, 83, 25});
  Descending = Place(new TCheckBox("Descending", P), "Descending", {195, 55, 66, 17});
  Descending->setFont(NarrowFont());
  SetBlackText(Descending);
  UndoSort = MakeButton(P, "UndoSort", "Undo", {265, 55, 35, 17});
}

void TForm1::BuildSearchPanel() {
  QWidget* P = Panel2;
  RowWise = Place(new TCheckBox("Search Rowwise", P), "RowWise", {8, 8, 97, 17});
  RowWise->setChecked(true);
  Substring_Search =
      Place(new TCheckBox("Search Substring", P), "Substring_Search", {120, 8, 105, 17});
  Reverse = Place(new TCheckBox("Search Reverse", P), "Reverse", {248, 8, 97, 17});
  Search = Place(new QLineEdit("Kiel", P), "Search", {8, 34, 57, 21});
  FindBtn = MakeButton(P, "FindBtn", "Find", {72, 32, 65, 25}, true);
  FindSpalte = MakeButton(P, "FindSpalte", "Find in Column", {142, 32, 83, 25});
  FindZeile = MakeButton(P, "FindZeile", "Find in Row", {232, 32, 65, 25});
  Nextbtn = MakeButton(P, "Nextbtn", "Next", {302, 32, 43, 25}, true);
  Nextbtn->setEnabled(false);
  Nextbtn->setFont(WindowFont(13));
  SetBlackText(Nextbtn);
}

void TForm1::BuildInsertPanel() {
  QWidget* P = Panel1;
  InsCol = MakeButton(P, "InsCol", "Ins Cols", {9, 2, 57, 22}, true);
  DelCol = MakeButton(P, "DelCol", "Del Cols", {71, 2, 57, 22});
  // Equal minimum and maximum: no range limit.
  Anz = MakeSpinEdit(P, "Anz", {53, 25, 33, 22}, 0, 0, 1);
  InsRow = MakeButton(P, "InsRow", "Ins Rows", {8, 47, 57, 22});
  DelRow = MakeButton(P, "DelRow", "Del Rows", {72, 47, 57, 21});
}

void TForm1::ConnectHandlers() {
  using THandler = void (TForm1::*)(QObject*);
  auto OnClick = [this](QPushButton* Button, THandler Handler) {
    connect(Button, &QPushButton::clicked, this,
            [this, Button, Handler] { TApplication::Guard([&] { (this->*Handler)(Button); }); });
  };
  auto Bind = [this](THandler Handler) {
    return [this, Handler](QObject* Sender) { (this->*Handler)(Sender); };
  };
  OnClick(loadBtn, &TForm1::loadBtnClick);
  OnClick(SaveBtn, &TForm1::SaveBtnClick);
  OnClick(AbbruchBtn, &TForm1::AbbruchBtnClick);
  OnClick(SpaltenSortBtn, &TForm1::SpaltenSortBtnClick);
  OnClick(ZeilenSortBtn, &TForm1::ZeilenSortBtnClick);
  OnClick(SortRows, &TForm1::SortRowsClick);
  OnClick(SortCols, &TForm1::SortColsClick);
  OnClick(SortThisRow, &TForm1::SortThisRowClick);
  OnClick(SortThisCol, &TForm1::SortThisColClick);
  OnClick(UndoSort, &TForm1::UndoSortClick);
  OnClick(FindBtn, &TForm1::FindBtnClick);
  OnClick(FindZeile, &TForm1::FindZeileClick);
  OnClick(FindSpalte, &TForm1::FindSpalteClick);
  OnClick(Nextbtn, &TForm1::NextbtnClick);
  OnClick(InsCol, &TForm1::InsColClick);
  OnClick(DelCol, &TForm1::DelColClick);
  OnClick(InsRow, &TForm1::InsRowClick);
  OnClick(DelRow, &TForm1::DelRowClick);
  RowCnt->SetOnChange(Bind(&TForm1::RowCntChange));
  ColCnt->SetOnChange(Bind(&TForm1::ColCntChange));
  FixCol->SetOnChange(Bind(&TForm1::FixColChange));
  FixRow->SetOnChange(Bind(&TForm1::FixRowChange));
  Key_Type->SetOnClick(Bind(&TForm1::Key_TypeClick));
  Use_fixed->SetOnClick(Bind(&TForm1::Use_fixedClick));
  Descending->SetOnClick(Bind(&TForm1::DescendingClick));
  AllowClickSortCols->SetOnClick(Bind(&TForm1::AllowClickSortColsClick));
  AllowClickSortRows->SetOnClick(Bind(&TForm1::AllowClickSortRowsClick));
  Substring_Search->SetOnClick(Bind(&TForm1::Substring_SearchClick));
  RowWise->SetOnClick(Bind(&TForm1::RowWiseClick));
  Reverse->SetOnClick(Bind(&TForm1::ReverseClick));
  // formatChange swallows its errors; the guard only keeps Qt's signal
  // free of exceptions.
  connect(format, &QLineEdit::textChanged, this,
          [this] { TApplication::Guard([this] { formatChange(format); }); });
}

// The designed tab order, each panel's controls in their own order where
// the panel's turn comes.
void TForm1::SetTabOrder() {
  std::vector<QWidget*> Order = {ColCnt, RowCnt};
  Order.insert(Order.end(), {SpaltenSortBtn, SortCols, SortThisCol, ZeilenSortBtn, SortRows,
                             SortThisRow, UndoSort, Descending, format});
  Order.insert(Order.end(), {InsCol, DelCol, Anz, InsRow, DelRow});
  for (TRadioGroup* Group : {Key_Type, Use_fixed})
    for (int Index = 0; Index < Group->Count(); ++Index)
      Order.push_back(Group->Button(Index));
  Order.insert(Order.end(), {Search, RowWise, Substring_Search, FindBtn, FindSpalte, FindZeile,
                             Nextbtn, Reverse});
  Order.insert(Order.end(), {loadBtn, SaveBtn, AbbruchBtn, FixRow, FixCol, KestGrid1View,
                             AllowClickSortCols, AllowClickSortRows});
  for (std::size_t Index = 1; Index < Order.size(); ++Index)
    setTabOrder(Order[Index - 1], Order[Index]);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  int ExtraWidth = std::max(0, width() - FDesignSize.width());
  int ExtraHeight = std::max(0, height() - FDesignSize.height());
  KestGrid1View->setGeometry(FLayout.Scaled(FDesignGrid).adjusted(0, 0, ExtraWidth, ExtraHeight));
  for (auto& [Widget, Designed] : FStrip)
    Widget->setGeometry(Designed.translated(0, ExtraHeight));
}

// --- the data file and the grid's dimensions ----------------------------------------------

void SyncSpinEdits() {
  Form1->RowCnt->SetValue(Form1->KestGrid1.RowCount());
  Form1->ColCnt->SetValue(Form1->KestGrid1.ColCount());
  Form1->FixRow->SetValue(Form1->KestGrid1.FixedRows());
  Form1->FixCol->SetValue(Form1->KestGrid1.FixedCols());
}

void TForm1::FormCreate(QObject* Sender) {
  (void)Sender;
  Use_fixed->SetItemIndex(KestGrid1.UseFixed());
  SearchRowWise = true;
  Substring_Search->SetChecked(KestGrid1.SearchSubstring());
  LoadDataFile();
  if (FUserFile)
    KeepLinesWhole();
  SyncSpinEdits();
  LabelledRowCount = KestGrid1.RowCount();
  format->setText(QString::fromStdString(KestGrid1.DateTimeFormat()));
}

void TForm1::loadBtnClick(QObject* Sender) {
  (void)Sender;
  LoadDataFile();
  if (FUserFile) {
    KeepLinesWhole();
    SyncSpinEdits();
    return;
  }
  KestGrid1.SetFixedRows(1);
  KestGrid1.SetFixedCols(1);
  SyncSpinEdits();
}

void TForm1::SaveBtnClick(QObject* Sender) {
  (void)Sender;
  if (FUserFile) {
    SaveUserFile();
    return;
  }
  TBusyCursor Busy;
  KestGrid1.SaveToFile(FDataFile, FSeparator);
}

void TForm1::LoadDataFile() {
  if (FUserFile) {
    LoadUserFile();
    return;
  }
  TBusyCursor Busy;
  KestGrid1.LoadFromFile(FDataFile, FSeparator);
}

// With the file layout kept, the grid empties itself once the file has
// opened, so it then shows exactly the file. A file that cannot be opened
// leaves the grid and the window as they were, with the load's error; a
// load that ends early keeps the rows read, and the boxes show them.
void TForm1::LoadUserFile() {
  TBusyCursor Busy;
  if (TInputFile Probe; !Probe.Open(FDataFile))
    KestGrid1.LoadFromFile(FDataFile, FSeparator);
  FLoadComplete = false;
  FProgress->Begin("Loading " + windowTitle() + " ...", true);
  try {
    KestGrid1.LoadFromFile(FDataFile, FSeparator);
  } catch (...) {
    FProgress->Finish();
    RememberFile();
    TApplication::Guard([this] {
      KeepLinesWhole();
      SyncSpinEdits();
    });
    throw;
  }
  FProgress->Finish();
  // A cancelled load ends without an error, with the rows read.
  FLoadComplete = KestGrid1.LoadComplete();
  RememberFile();
  TellOfLeftBackup();
}

// No fixed column, so every sort of complete rows and every header click
// moves whole lines; one fixed row, so the header line stays on top.
void TForm1::KeepLinesWhole() {
  KestGrid1.SetFixedCols(0);
  KestGrid1.SetFixedRows(KestGrid1.RowCount() > 1 ? 1 : 0);
}

// Returns whether the file was written. A grid that holds part of the file
// or a file changed by someone else is saved only when the user says so.
bool TForm1::SaveUserFile() {
  TApplication* Application = TApplication::Instance();
  if (!FLoadComplete && Application->Ask(PartialLoadQuestion) != 0)
    return false;
  if (FileChangedOnDisk() && Application->Ask(ChangedOnDiskQuestion) != 0)
    return false;
  {
    TBusyCursor Busy;
    FProgress->Begin("Saving " + windowTitle() + " ...", false);
    RunThenRestore([&] { KestGrid1.SaveToFile(FDataFile, FSeparator); },
                   [&] { FProgress->Finish(); });
  }
  FLoadComplete = true;
  RememberFile();
  return true;
}

// The stamp is the grid's, taken from the file as the load read it or the
// save left it, not from what the name holds afterwards.
void TForm1::RememberFile() {
  FSavedFingerprint = Fingerprint();
  FStamp = KestGrid1.FileStamp();
}

// A file that is gone loses nothing when it is written again.
bool TForm1::FileChangedOnDisk() const {
  const TFileStamp Now = FileStampOf(FDataFile);
  return FStamp.Known && Now.Known && Now != FStamp;
}

// A save of this file was interrupted and left the old content beside it;
// the file is not saved until the user has looked at that copy.
void TForm1::TellOfLeftBackup() const {
  if (KestGrid1.LeftBackup().empty())
    return;
  TApplication::Instance()->Ask(
      {"A save of this file did not finish. The content the file had before it is kept in\n" +
           KestGrid1.LeftBackup() +
           "\nCompare it with the file and remove it: until then the file cannot be saved.",
       {"OK"},
       0});
}

// What Save would write: the counts and the texts inside them.
std::uint64_t TForm1::Fingerprint() const {
  std::uint64_t Hash = 14695981039346656037ULL;
  const int Rows = KestGrid1.RowCount();
  const int Cols = KestGrid1.ColCount();
  Mix(Hash, std::to_string(Rows) + "x" + std::to_string(Cols));
  for (int Row = 0; Row < Rows; ++Row)
    for (int Col = 0; Col < Cols; ++Col)
      Mix(Hash, KestGrid1.CellView(Col, Row));
  return Hash;
}

bool TForm1::HasUnsavedChanges() const {
  return FUserFile && Fingerprint() != FSavedFingerprint;
}

void TForm1::closeEvent(QCloseEvent* Event) {
  if (!HasUnsavedChanges()) {
    Event->accept();
    return;
  }
  bool Close = false;
  switch (TApplication::Instance()->Ask(UnsavedQuestion)) {
  case 0:
    TApplication::Guard([&] { Close = SaveUserFile(); });
    break;
  case 1:
    Close = true;
    break;
  default:
    break;
  }
  if (Close)
    Event->accept();
  else
    Event->ignore();
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonRelease:
  case QEvent::FocusOut:
    QTimer::singleShot(0, this, [this] { FollowCounts(); });
    break;
  default:
    break;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Not while long work lets events through its progress dialog: the
// counts are the work's until it ends.
void TForm1::FollowCounts() {
  if (FProgress && FProgress->Busy())
    return;
  if (RowCnt->Value() == KestGrid1.RowCount() && ColCnt->Value() == KestGrid1.ColCount() &&
      FixRow->Value() == KestGrid1.FixedRows() && FixCol->Value() == KestGrid1.FixedCols())
    return;
  TApplication::Guard([] { SyncSpinEdits(); });
}

void TForm1::AbbruchBtnClick(QObject* Sender) {
  (void)Sender;
  close();
}

// Rows below the highest count seen so far are never labelled again. The
// labels belong to the sample file: a user's own column 0 is never written.
void TForm1::RowCntChange(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetRowCount(RowCnt->Value());
  if (FUserFile || KestGrid1.RowCount() <= LabelledRowCount)
    return;
  for (int Row = LabelledRowCount; Row < KestGrid1.RowCount(); ++Row)
    KestGrid1.SetCells(0, Row, RowLabel(Row));
  LabelledRowCount = KestGrid1.RowCount();
}

void TForm1::ColCntChange(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetColCount(ColCnt->Value());
}

// The current cell leaves the new fixed area first; a count the grid
// refuses ends the handler with the grid's index error.
void TForm1::FixColChange(QObject* Sender) {
  (void)Sender;
  int Value = FixCol->Value();
  if (Value > KestGrid1.Col())
    KestGrid1.SetCol(Value);
  KestGrid1.SetFixedCols(FixCol->Value());
}

void TForm1::FixRowChange(QObject* Sender) {
  (void)Sender;
  int Value = FixRow->Value();
  if (Value > KestGrid1.Row())
    KestGrid1.SetRow(Value);
  KestGrid1.SetFixedRows(FixRow->Value());
}

// --- sorting and key options ------------------------------------------------------------------

void TForm1::SpaltenSortBtnClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortCompleteColumns(KestGrid1.Row());
}

void TForm1::ZeilenSortBtnClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortCompleteRows(KestGrid1.Col());
}

void TForm1::SortRowsClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortAllRows();
}

void TForm1::SortColsClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortAllCols();
}

void TForm1::SortThisRowClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortRow(KestGrid1.Row());
}

void TForm1::SortThisColClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SortCol(KestGrid1.Col());
}

void TForm1::UndoSortClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.UndoSort();
}

void TForm1::DescendingClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetSortDescending(Descending->Checked());
}

void TForm1::Key_TypeClick(QObject* Sender) {
  (void)Sender;
  switch (Key_Type->ItemIndex()) {
  case 0:
    KestGrid1.SetKeyType(soString);
    break;
  case 1:
    KestGrid1.SetKeyType(soStringCaseSensitive);
    break;
  case 2:
    KestGrid1.SetKeyType(soNumeric);
    break;
  case 3:
    KestGrid1.SetKeyType(soDate);
    break;
  default:
    break;
  }
}

// Only the three items name a HandleFixed value; no selection leaves it.
void TForm1::Use_fixedClick(QObject* Sender) {
  (void)Sender;
  int Index = Use_fixed->ItemIndex();
  if (Index < hfNot || Index > hfYes)
    return;
  KestGrid1.SetUseFixed(static_cast<HandleFixed>(Index));
}

// Runs on every keystroke, so half-typed formats are normal here: the grid
// keeps whatever state a rejected format leaves it in, and nothing is shown.
void TForm1::formatChange(QObject* Sender) {
  (void)Sender;
  try {
    KestGrid1.SetDateTimeFormat(format->text().toStdString());
  } catch (const std::exception&) {
  }
}

void TForm1::AllowClickSortColsClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetClickSortCols(!KestGrid1.ClickSortCols());
}

void TForm1::AllowClickSortRowsClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetClickSortRows(!KestGrid1.ClickSortRows());
}

// --- searching --------------------------------------------------------------------------------

std::string TForm1::SearchText() const {
  return Search->text().toStdString();
}

// A match becomes the current cell, column first, then row; no match gives
// the grid the keyboard focus and leaves the current cell where it was.
void TForm1::ShowFindResult(bool Found, int ACol, int ARow) {
  if (Found) {
    KestGrid1.SetCol(ACol);
    KestGrid1.SetRow(ARow);
    Nextbtn->setEnabled(true);
    return;
  }
  Nextbtn->setEnabled(false);
  KestGrid1View->setFocus(Qt::OtherFocusReason);
}

void TForm1::Substring_SearchClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetSearchSubstring(Substring_Search->Checked());
}

void TForm1::RowWiseClick(QObject* Sender) {
  (void)Sender;
  SearchRowWise = RowWise->Checked();
}

void TForm1::ReverseClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.SetReverseSearch(Reverse->Checked());
  if (!KestGrid1.SearchExists())
    return;
  Nextbtn->setEnabled(true);
  ContinueSearch();
}

void TForm1::FindBtnClick(QObject* Sender) {
  (void)Sender;
  int ACol = -1;
  int ARow = -1;
  bool Found = KestGrid1.FindFirst(SearchText(), SearchRowWise, ACol, ARow);
  ShowFindResult(Found, ACol, ARow);
}

void TForm1::FindZeileClick(QObject* Sender) {
  (void)Sender;
  int ACol = -1;
  int ARow = -1;
  bool Found = KestGrid1.FindFirstInRow(SearchText(), KestGrid1.Row(), ACol, ARow);
  ShowFindResult(Found, ACol, ARow);
}

void TForm1::FindSpalteClick(QObject* Sender) {
  (void)Sender;
  int ACol = -1;
  int ARow = -1;
  bool Found = KestGrid1.FindFirstInCol(SearchText(), KestGrid1.Col(), ACol, ARow);
  ShowFindResult(Found, ACol, ARow);
}

void TForm1::NextbtnClick(QObject* Sender) {
  (void)Sender;
  ContinueSearch();
}

void TForm1::ContinueSearch() {
  int ACol = -1;
  int ARow = -1;
  bool Found = KestGrid1.FindNext(ACol, ARow);
  ShowFindResult(Found, ACol, ARow);
}

// --- inserting and deleting -------------------------------------------------------------------

// Anz is passed on as read, 0 and negative counts included.
void TForm1::InsColClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.InsertCols(KestGrid1.Col(), Anz->Value());
  SyncSpinEdits();
}

void TForm1::DelColClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.DeleteCols(KestGrid1.Col(), Anz->Value());
  SyncSpinEdits();
}

void TForm1::InsRowClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.InsertRows(KestGrid1.Row(), Anz->Value());
  SyncSpinEdits();
}

void TForm1::DelRowClick(QObject* Sender) {
  (void)Sender;
  KestGrid1.DeleteRows(KestGrid1.Row(), Anz->Value());
  SyncSpinEdits();
}

} // namespace kest
