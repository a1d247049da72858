#pragma once

#include <optional>
#include <string>

#include "chainage/chainage_table.h"

namespace sundrel::chainage {

// A km-post as a crew types it: "K12+345.6" (a letter or two before the km,
// as DK, and a full-width plus are taken too), "12+345.6", or plain metres
// "12345.6" (a header's km × 1000 + metres). In a long km the metres may
// pass 1000: "K12+1005". None for anything else, or beyond ±10 000 km.
std::optional<Post> parsePost(const std::string& text);

// "K12+345.60", as a post is shown once typed.
std::string postInputText(const Post& post);

}  // namespace sundrel::chainage
