// Placeholder until the view lands; never merged as it stands.
#include "board_view.h"

namespace tarvik::board::live {
BoardView::BoardView(VirtualBoard& /*board*/, ApplyLine /*apply*/) {}
BoardView::~BoardView() = default;
bool BoardView::handleKeys() { return true; }
void BoardView::draw(const LiveStatus& /*status*/) {}
void BoardView::uartSent(std::uint8_t /*byte*/, Nanoseconds /*at*/) {}
void BoardView::uartReceived(std::uint8_t /*byte*/, RxOutcome /*outcome*/, Nanoseconds /*at*/) {}
void BoardView::note(std::string_view /*what*/, Nanoseconds /*at*/) {}
}  // namespace tarvik::board::live
