/*
 * Turns a channel fault into text: text() gives a short English tag for each kind, and
 * statusText() builds the status-bar line. That line names the rail (side 2 is the right rail, any
 * other value the left), then the fault, then filePath.
 */
#include "acquisition/channel_host.h"

namespace sundrel::acquisition {

std::string_view ChannelFault::text() const {
    switch (kind) {
        case Kind::DeviceLost:
            return "connect error";
        case Kind::OpenFile:
            return "open file error";
        case Kind::WriteFile:
            return "write file error";
    }
    return {};
}

std::string ChannelFault::statusText() const {
    std::string text = side == 2 ? "右侧" : "左侧";
    switch (kind) {
        case Kind::DeviceLost:
            text += "采集盒连接中断（connect error），已收到的数据在文件：";
            break;
        case Kind::OpenFile:
            text += "数据文件无法创建（open file error）：";
            break;
        case Kind::WriteFile:
            text += "数据未能写入文件（write file error）：";
            break;
    }
    return text + filePath;
}

}  // namespace sundrel::acquisition
