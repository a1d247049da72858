#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sundrel::web {

// A request parameter that is missing or not what its page takes; its
// message (Chinese) is what the 400 page says.
class ParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Query = std::map<std::string, std::string>;

// The parameter `name` as a line the library has (exactly one of `lines`).
std::string lineParameter(const Query& query, const std::string& name,
                          const std::vector<std::string>& lines);
// A position in metres: a finite decimal number within ±10 000 km.
double metresParameter(const Query& query, const std::string& name);
// A band: one digit 0..3; `fallback` when the parameter is absent.
std::size_t bandParameter(const Query& query, const std::string& name, std::size_t fallback);
// A run id: digits only, 1 .. 2^53 - 1.
std::int64_t idParameter(const std::string& text);
// Refuses any parameter not in `allowed`.
void onlyParameters(const Query& query, const std::vector<std::string>& allowed);

}  // namespace sundrel::web
