// How the grid's long work (sorts, UndoSort, searches) tells OnProgress how
// far it got: in steps of work out of a total fixed when the work starts,
// a report at the start, one every ReportSteps steps and one of the total
// at the end. Where a step count is a guess, the reports stop below the
// total until the end.
// A step costs a count and a compare, so work that grows with the rows
// reports every few milliseconds at most and costs nothing measurable.
// Without a handler nothing is reported at all.
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace kest {

class TGridProgress {
public:
  using TReport = std::function<void(long long Done, long long Total)>;

  static constexpr long long ReportSteps = 1 << 14;

  // Reports 0 of Total; Report may be empty.
  TGridProgress(TReport Report, long long Total) : FReport(std::move(Report)), FTotal(Total) {
    if (!FReport) {
      FNext = std::numeric_limits<long long>::max();
      return;
    }
    Flush();
  }

  void Step(long long Steps = 1) {
    FDone += Steps;
    if (FDone >= FNext && !FFailed)
      Flush();
  }
  // Done steps in all, when that is further than the steps so far.
  void MoveTo(long long Done) {
    if (Done > FDone)
      Step(Done - FDone);
  }
  // The rest of the work is done: reports Total, which no report before
  // reaches, so that a listener can tell the end by it.
  void Finish() {
    FDone = std::max(FDone, FTotal);
    if (FReport && FReported < FTotal && !FFailed)
      Flush(true);
  }

  // What a lower layer reports as its own steps done, counted from Base:
  // for StableOrder and the like.
  std::function<bool(long long)> From(long long Base) {
    if (!FReport)
      return {};
    return [this, Base](long long Done) {
      MoveTo(Base + Done);
      return true;
    };
  }

private:
  // A report that throws ends the reports: the work unwinds, and its
  // handler may have destroyed what the listener reports on.
  void Flush(bool Final = false) {
    FNext = FDone + ReportSteps;
    FReported = Final ? FTotal : std::max(std::min(FDone, FTotal - 1), 0LL);
    FFailed = true;
    FReport(FReported, FTotal);
    FFailed = false;
  }

  TReport FReport;
  long long FTotal;
  long long FDone = 0;
  long long FNext = ReportSteps;
  long long FReported = -1;
  bool FFailed = false; // a report threw
};

} // namespace kest
