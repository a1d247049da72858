#include "core/panel_buttons.h"

#include <QPushButton>

#include "core/panel.h"

namespace sundrel::core {

void placeButtonColumn(const std::array<QWidget*, 3>& buttons, QSize client) {
    const int x = static_cast<int>(client.width() / 3.2);
    const int h = client.height();
    buttons[0]->move(x, h / 6);
    buttons[1]->move(x, static_cast<int>(h / 2.5));
    buttons[2]->move(x, static_cast<int>(h / 1.6));
}

void tintButtons(std::initializer_list<QPushButton*> buttons, std::uint32_t bgr) {
    for (QPushButton* button : buttons) {
        if (button != nullptr) {
            QPalette colours = button->palette();
            colours.setColor(QPalette::Button, colourFromBgr(bgr));
            button->setPalette(colours);
        }
    }
}

}  // namespace sundrel::core
