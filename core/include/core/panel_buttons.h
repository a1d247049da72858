#pragma once

#include <QSize>
#include <array>
#include <cstdint>
#include <initializer_list>

class QPushButton;
class QWidget;

namespace sundrel::core {

// The control panels' large buttons: three in a column at fixed shares of
// the panel's client size, x = W / 3.2 and y = H / 6, H / 2.5, H / 1.6
// (fractions truncated); each keeps its own size.
void placeButtonColumn(const std::array<QWidget*, 3>& buttons, QSize client);

// Buttons painted in the panel's background colour (0x00BBGGRR); null
// entries (buttons not made yet) are skipped.
void tintButtons(std::initializer_list<QPushButton*> buttons, std::uint32_t bgr);

}  // namespace sundrel::core
