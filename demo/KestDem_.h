// The demo window: a sortable grid above a strip of controls that drive
// every feature of it, working on the data file "KestDemo.dat" in the
// current directory, or on a file the user names (TDemoOptions::FileName). Control names (and their
// Qt object names) are the window's own; the German ones are kept as they are.
//
// Handlers are named after the control and its event and receive the
// control that raised the event, which none of them uses. Errors leave the
// handlers (only formatChange swallows its own) and end in the application
// object's error box.
#pragma once

#include <kest/grid/KestGrid.h>
#include <kest/qt/gridview.h>
#include "demo/checkbox.h"
#include "demo/democommandline.h"
#include "demo/demolayout.h"
#include "demo/demoprogress.h"
#include "demo/radiogroup.h"
#include "demo/spinedit.h"

#include <QWidget>

#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kest {

class TForm1 : public QWidget {
public:
  // Builds the window, stores it in Form1 and runs FormCreate; an error of
  // FormCreate goes to the error box and the window is built all the same.
  // Options take the place of the grid's designed settings they name. With
  // a user's file, FormCreate runs once the window has been shown.
  explicit TForm1(const TDemoOptions& Options = {}, QWidget* Parent = nullptr);
  ~TForm1() override;

  // The factors that took the designed layout to the window's font.
  const TDemoLayout& Layout() const { return FLayout; }

  // With a user's file: whether the grid differs from what was last loaded
  // or saved, and whether the last load read the whole file.
  bool HasUnsavedChanges() const;
  bool LoadComplete() const { return FLoadComplete; }

private:
  std::unique_ptr<TKestGrid> FGrid;

public:
  TKestGrid& KestGrid1;
  TGridView* KestGrid1View = nullptr; // object name "KestGrid1"

  TCheckBox* AllowClickSortCols = nullptr;
  QLabel* Label9 = nullptr;
  TCheckBox* AllowClickSortRows = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label2 = nullptr;
  TSpinEdit* ColCnt = nullptr;
  TSpinEdit* FixCol = nullptr;
  QLabel* Label1 = nullptr;
  TSpinEdit* RowCnt = nullptr;
  TSpinEdit* FixRow = nullptr;
  TRadioGroup* Key_Type = nullptr;
  TRadioGroup* Use_fixed = nullptr;
  QFrame* Panel3 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* loadBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* AbbruchBtn = nullptr;
  // Panel3: sorting.
  QPushButton* SpaltenSortBtn = nullptr;
  QPushButton* SortCols = nullptr;
  QPushButton* SortThisCol = nullptr;
  QPushButton* SortThisRow = nullptr;
  QLineEdit* format = nullptr;
  QPushButton* ZeilenSortBtn = nullptr;
  QPushButton* SortRows = nullptr;
  TCheckBox* Descending = nullptr;
  QPushButton* UndoSort = nullptr;
  // Panel2: searching.
  TCheckBox* RowWise = nullptr;
  TCheckBox* Substring_Search = nullptr;
  TCheckBox* Reverse = nullptr;
  QLineEdit* Search = nullptr;
  QPushButton* FindBtn = nullptr;
  QPushButton* FindSpalte = nullptr;
  QPushButton* FindZeile = nullptr;
  QPushButton* Nextbtn = nullptr;
  // Panel1: inserting and deleting.
  QPushButton* InsCol = nullptr;
  QPushButton* DelCol = nullptr;
  TSpinEdit* Anz = nullptr;
  QPushButton* InsRow = nullptr;
  QPushButton* DelRow = nullptr;

  // The data file and the grid's dimensions.
  void FormCreate(QObject* Sender);
  void loadBtnClick(QObject* Sender);
  void SaveBtnClick(QObject* Sender);
  void AbbruchBtnClick(QObject* Sender);
  void RowCntChange(QObject* Sender);
  void ColCntChange(QObject* Sender);
  void FixColChange(QObject* Sender);
  void FixRowChange(QObject* Sender);

  // Sorting and key options.
  void SpaltenSortBtnClick(QObject* Sender);
  void ZeilenSortBtnClick(QObject* Sender);
  void SortRowsClick(QObject* Sender);
  void SortColsClick(QObject* Sender);
  void SortThisRowClick(QObject* Sender);
  void SortThisColClick(QObject* Sender);
  void UndoSortClick(QObject* Sender);
  void DescendingClick(QObject* Sender);
  void Key_TypeClick(QObject* Sender);
  void Use_fixedClick(QObject* Sender);
  void formatChange(QObject* Sender);
  void AllowClickSortColsClick(QObject* Sender);
  void AllowClickSortRowsClick(QObject* Sender);

  // Searching.
  void Substring_SearchClick(QObject* Sender);
  void RowWiseClick(QObject* Sender);
  void ReverseClick(QObject* Sender);
  void FindBtnClick(QObject* Sender);
  void FindZeileClick(QObject* Sender);
  void FindSpalteClick(QObject* Sender);
  void NextbtnClick(QObject* Sender);

  // Inserting and deleting.
  void InsColClick(QObject* Sender);
  void DelColClick(QObject* Sender);
  void InsRowClick(QObject* Sender);
  void DelRowClick(QObject* Sender);

protected:
  // The grid takes any room beyond the designed size; the strip of
  // controls stays below it.
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  // With a user's file, unsaved changes are saved, dropped or kept open.
  void closeEvent(QCloseEvent* Event) override;
  // The grid's own keys and clicks (a paste, typing past the end) may
  // change its counts: the count boxes follow once the event is done.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildWindow(const TDemoOptions& Options);
  void BuildSortPanel();
  void BuildSearchPanel();
  void BuildInsertPanel();
  void ScaleToFont();
  void LoadDataFile();
  void WidenCountBoxes();
  void LoadUserFile();
  void KeepLinesWhole();
  bool SaveUserFile();
  void FollowCounts();
  void RememberFile();
  bool FileChangedOnDisk() const;
  void TellOfLeftBackup() const;
  std::uint64_t Fingerprint() const;
  void ConnectHandlers();
  void SetTabOrder();
  void ShowFindResult(bool Found, int ACol, int ARow);
  void ContinueSearch();
  std::string SearchText() const;

  // The file that loading and saving use; a user's file gets no row labels.
  std::string FDataFile;
  bool FUserFile = false;
  // The sample file's format, or the one the options give a user's file.
  std::string FSeparator = "\t";
  bool FCreatePending = false;
  // Anything but the plain designed window: the count boxes follow the grid.
  bool FFollowCounts = false;
  // The dialog of long work on a user's file.
  std::unique_ptr<TDemoProgress> FProgress;
  bool FLoadComplete = true;
  // The file as last loaded or saved, and the grid's content then.
  TFileStamp FStamp;
  std::uint64_t FSavedFingerprint = 0;

  // The designed places in units of the window's font, the client size
  // they make, and the controls below the grid at their places in it.
  TDemoLayout FLayout;
  int FDesignWidth = 0;
  QRect FDesignGrid;
  QSize FDesignSize;
  std::vector<std::pair<QWidget*, QRect>> FStrip;
};

// The window's unit-level state: the one window, the search order handed
// to FindFirst, and the first row that RowCntChange still labels.
extern TForm1* Form1;
extern bool SearchRowWise;
extern int LabelledRowCount;

// Shows the grid's counts in the four count spin edits; their change
// handlers run for every value that changes, and their errors reach the
// caller.
void SyncSpinEdits();

// The data file, opened by this relative name.
inline constexpr const char* DataFileName = "KestDemo.dat";

} // namespace kest
