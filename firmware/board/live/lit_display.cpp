// The display's persistence for the eye.
#include "lit_display.h"

namespace tarvik::board::live {

void LitDisplayWatch::changed(bool displayOn, Nanoseconds at) {
  if (on_ && !displayOn) {
    darkSince_ = at;
  }
  on_ = displayOn;
}

bool LitDisplayWatch::looksLit(bool displayOn, Nanoseconds now) const {
  return displayOn || (darkSince_ && now - *darkSince_ < kPersistence);
}

}  // namespace tarvik::board::live
