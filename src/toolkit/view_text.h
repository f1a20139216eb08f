// The text of a view: either borrowed (a dialog template's text, which lives
// as long as the program) or owned (a copy that SetText made). Every view
// that shows a text keeps it in one of these, so that a text given to
// SetText may be freed by its caller at once, and a template's text is never
// copied.
#pragma once

#include <string>

class ViewText {
 public:
  // The view shows text as it is and does not free it; nil stays nil.
  void Borrow(const char* text) {
    borrowed = text;
    owned.clear();
    owned.shrink_to_fit();
    isOwned = false;
  }
  // The view keeps a copy of text (nil counts as empty); text may be the
  // view's own.
  void Copy(const char* text) {
    std::string copy(text ? text : "");
    owned.swap(copy);
    borrowed = nullptr;
    isOwned = true;
  }
  const char* get() const { return isOwned ? owned.c_str() : borrowed; }
  bool Owned() const { return isOwned; }

 private:
  const char* borrowed = "";
  std::string owned;
  bool isOwned = false;
};
