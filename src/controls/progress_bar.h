// The progress bar of a run: a white field with the edit field's skin
// corners, filled from the left in the selection blue by the part that is
// done, with the name of the file being written over it (white on the blue,
// black on the white). A setter repaints only when what is shown changes.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/view.h"

class ProgressBar : public View {
 public:
  std::uint64_t total = 0;
  std::uint64_t done = 0;
  std::string text;

  void Paint() override;
  const char* GetText() override { return text.c_str(); }
  void SetText(const char* newText) override;
  // Starts again at 0 of total.
  void Reset(std::uint64_t newTotal);
  // Adds count to what is done, never past the total.
  void Advance(std::uint64_t count);
  // The width in pixels of the filled part inside the frame.
  int FilledWidth() const;
};

// The filled part of inner pixels for done of total: 0 without a total, the
// whole for done at or past the total, rounded down in between.
int ProgressFill(std::uint64_t done, std::uint64_t total, int inner);

// A progress bar that belongs to its creator, not to the group it is put in.
void InitProgressBar(ProgressBar& bar, const DialogRecord& record, Group* parent);
