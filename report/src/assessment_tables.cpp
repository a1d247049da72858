#include "report/assessment_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/analysis_rules.h"
#include "core/number_text.h"
#include "platform/json_writer.h"
#include "recording/km_post.h"

namespace sundrel::report {
namespace {

using core::fixedText;

constexpr const char* kFailingVerdict = "不合格";

std::vector<std::string> acceptanceRow(const assessment::RailAssessment& rail, std::size_t band,
                                       const assessment::BandAcceptance& a) {
    return {railName(rail.side),
            analysis::bandName(band),
            fixedText(a.windowMm, 0),
            a.judged ? fixedText(a.limitMm, 3) : "",
            a.judged ? fixedText(a.sharePercent, 2) : "",
            fixedText(a.largestPeakToPeakMm, 3),
            verdictText(a)};
}

// A JSON string of UTF-8 text, escaped as every tool's JSON.
std::string quoted(const std::string& text) {
    return platform::jsonString(text);
}

std::string number(double value, int decimals) {
    return std::isfinite(value) ? fixedText(value, decimals) : "null";
}

std::string acceptanceJson(const assessment::BandAcceptance& a) {
    return "{\"window_mm\":" + number(a.windowMm, 1) +
           ",\"limit_mm\":" + (a.judged ? number(a.limitMm, 4) : "null") +
           ",\"share_percent\":" + (a.judged ? number(a.sharePercent, 3) : "null") +
           ",\"largest_peak_to_peak_mm\":" + number(a.largestPeakToPeakMm, 4) +
           ",\"passes\":" + (a.judged ? (a.passes ? "true" : "false") : "null") + "}";
}

std::string levelsJson(const assessment::RoughnessLevels& levels) {
    std::string out = "[";
    for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
        out += (b > 0 ? "," : "");
        out += levels.levelDb[b] ? number(*levels.levelDb[b], 2) : "null";
    }
    return out + "]";
}

}  // namespace

const char* railName(recording::RailSide side) {
    return side == recording::RailSide::Right ? "右轨" : "左轨";
}

const char* verdictText(const assessment::BandAcceptance& acceptance) {
    if (!acceptance.judged) {
        return "未评判";
    }
    return acceptance.passes ? "合格" : kFailingVerdict;
}

bool VerdictTable::failing(std::size_t row, std::size_t column) const {
    return row < failingRows.size() && failingRows[row] && row < text.size() &&
           column + 1 == text[row].size();
}

VerdictTable acceptanceTable(const assessment::PairAssessment& assessment, int section) {
    VerdictTable table = {
        {{"钢轨", "波段", "窗长(mm)", "限值(mm)", "超限比例(%)", "最大窗口峰峰值(mm)", "判定"}},
        {false}};
    const auto row = [&](const assessment::RailAssessment& rail, std::size_t band,
                         const assessment::BandAcceptance& a) {
        table.text.push_back(acceptanceRow(rail, band, a));
        table.failingRows.push_back(a.judged && !a.passes);
    };
    for (const assessment::RailAssessment& rail : assessment.rails) {
        for (std::size_t band = 0; band < 4; ++band) {
            const assessment::BandAssessment& b = rail.bands[band];
            if (section < 0) {
                row(rail, band, b.run);
            } else if (static_cast<std::size_t>(section) < b.sections.size()) {
                row(rail, band, b.sections[static_cast<std::size_t>(section)]);
            }
        }
    }
    return table;
}

VerdictTable sectionAcceptanceTable(const assessment::PairAssessment& assessment) {
    VerdictTable table = {{{"钢轨", "区段", "波段", "窗长(mm)", "限值(mm)", "超限比例(%)",
                            "最大窗口峰峰值(mm)", "判定"}},
                          {false}};
    const auto row = [&](const assessment::RailAssessment& rail, const std::string& range,
                         std::size_t band, const assessment::BandAcceptance& a) {
        table.text.push_back({railName(rail.side), range, analysis::bandName(band),
                              fixedText(a.windowMm, 0), a.judged ? fixedText(a.limitMm, 3) : "",
                              a.judged ? fixedText(a.sharePercent, 2) : "",
                              fixedText(a.largestPeakToPeakMm, 3), verdictText(a)});
        table.failingRows.push_back(a.judged && !a.passes);
    };
    for (const assessment::RailAssessment& rail : assessment.rails) {
        for (std::size_t band = 0; band < 4; ++band) {
            row(rail, "全程", band, rail.bands[band].run);
        }
        for (std::size_t s = 0; s < rail.sectionRanges.size(); ++s) {
            for (std::size_t band = 0; band < 4; ++band) {
                if (s < rail.bands[band].sections.size()) {
                    row(rail, rail.sectionRanges[s], band, rail.bands[band].sections[s]);
                }
            }
        }
    }
    return table;
}

TextTable sectionsTable(const analysis::PairResult& pair) {
    TextTable table = {{"钢轨", "区段"}};
    for (std::size_t band = 0; band < 4; ++band) {
        const std::string name = analysis::bandName(band);
        table[0].insert(table[0].end(),
                        {name + "超限比(%)", name + "峰峰值(mm)", name + "波磨集中区段"});
    }
    for (const analysis::RailResult& rail : pair.rails) {
        for (const SectionRecord& record : rail.sections) {
            std::vector<std::string> row = {railName(rail.side), record.range};
            for (const BandResult& band : record.bands) {
                row.insert(row.end(), {fixedText(band.ratio, 2), fixedText(band.peakToPeak, 3),
                                       std::string(band.position)});
            }
            table.push_back(std::move(row));
        }
    }
    return table;
}

TextTable spectrumSectionsTable(const assessment::PairAssessment& assessment) {
    TextTable table = {{"钢轨", "区段", "波长(mm)", "粗糙度级(dB)", "ISO 3095限值(dB)", "说明"}};
    const auto& bands = assessment::roughnessBands();
    const auto rows = [&](const assessment::RailAssessment& rail, const std::string& range,
                          const assessment::RoughnessLevels& levels) {
        for (std::size_t b = 0; b < bands.size(); ++b) {
            table.push_back({railName(rail.side), range, std::to_string(bands[b].nominalMm),
                             levels.levelDb[b] ? fixedText(*levels.levelDb[b], 1) : "",
                             bands[b].isoLimitDb ? fixedText(*bands[b].isoLimitDb, 1) : "",
                             rail.spectrum.blind[b] ? "弦测盲区" : ""});
        }
    };
    for (const assessment::RailAssessment& rail : assessment.rails) {
        rows(rail, "全程", rail.spectrum.run);
        for (std::size_t s = 0; s < rail.spectrum.sections.size(); ++s) {
            rows(rail, s < rail.sectionRanges.size() ? rail.sectionRanges[s] : "",
                 rail.spectrum.sections[s]);
        }
    }
    return table;
}

std::vector<StretchRow> stretchRows(const assessment::PairAssessment& assessment) {
    std::vector<StretchRow> rows;
    for (const assessment::RailAssessment& rail : assessment.rails) {
        for (const assessment::GrindStretch& stretch : rail.stretches) {
            rows.push_back({rail.side, stretch});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StretchRow& a, const StretchRow& b) {
        return a.stretch.severity > b.stretch.severity;
    });
    return rows;
}

TextTable stretchTable(const assessment::PairAssessment& assessment) {
    TextTable table = {{"钢轨", "波段", "起点", "终点", "起点(m)", "终点(m)", "长度(m)",
                        "最大窗口峰峰值(mm)", "限值(mm)", "严重度"}};
    for (const StretchRow& e : stretchRows(assessment)) {
        const assessment::GrindStretch& s = e.stretch;
        table.push_back(
            {railName(e.side), analysis::bandName(s.band), recording::kmPostText(s.startM),
             recording::kmPostText(s.endM), fixedText(s.startM, 2), fixedText(s.endM, 2),
             fixedText(s.lengthM, 2), fixedText(s.largestPeakToPeakMm, 3),
             fixedText(assessment.settings.limitMm[s.band], 3), fixedText(s.severity, 2)});
    }
    return table;
}

TextTable spectrumTable(const assessment::PairAssessment& assessment, int section) {
    TextTable table = {{"钢轨", "波长(mm)", "粗糙度级(dB)", "ISO 3095限值(dB)", "说明"}};
    const auto& bands = assessment::roughnessBands();
    for (const assessment::RailAssessment& rail : assessment.rails) {
        const assessment::RoughnessLevels* levels = &rail.spectrum.run;
        if (section >= 0) {
            if (static_cast<std::size_t>(section) >= rail.spectrum.sections.size()) {
                continue;
            }
            levels = &rail.spectrum.sections[static_cast<std::size_t>(section)];
        }
        for (std::size_t b = 0; b < bands.size(); ++b) {
            table.push_back({railName(rail.side), std::to_string(bands[b].nominalMm),
                             levels->levelDb[b] ? fixedText(*levels->levelDb[b], 1) : "",
                             bands[b].isoLimitDb ? fixedText(*bands[b].isoLimitDb, 1) : "",
                             rail.spectrum.blind[b] ? "弦测盲区" : ""});
        }
    }
    return table;
}

std::string assessmentJson(const assessment::PairAssessment& assessment,
                           const analysis::PairResult* pair) {
    const assessment::AcceptanceSettings& s = assessment.settings;
    std::string out = "{";
    if (pair != nullptr) {
        out += "\"limits_mm\":[";
        for (std::size_t band = 0; band < 4; ++band) {
            out += band > 0 ? "," : "";
            out += number(pair->thresholds[band], 4);
        }
        out += "],\"files\":[";
        for (std::size_t r = 0; r < pair->rails.size(); ++r) {
            const analysis::RailResult& rail = pair->rails[r];
            out += (r > 0 ? "," : "");
            out += "{\"path\":" + quoted(rail.path) + ",\"result\":" + std::to_string(rail.result) +
                   ",\"rail\":" +
                   (rail.side == recording::RailSide::None
                        ? std::string("null")
                        : quoted(rail.side == recording::RailSide::Right ? "right" : "left")) +
                   ",\"exceed_ratios_percent\":[";
            for (std::size_t band = 0; band < 4; ++band) {
                out += band > 0 ? "," : "";
                out += number(rail.exceedRatios[band], 3);
            }
            out += "],\"sections\":[";
            for (std::size_t i = 0; i < rail.sections.size(); ++i) {
                const SectionRecord& record = rail.sections[i];
                out += (i > 0 ? "," : "");
                out += "{\"range\":" + quoted(record.range) + ",\"bands\":[";
                for (std::size_t band = 0; band < 4; ++band) {
                    const BandResult& b = record.bands[band];
                    out += (band > 0 ? "," : "");
                    out += "{\"ratio_percent\":" + number(b.ratio, 3) +
                           ",\"peak_to_peak_mm\":" + number(b.peakToPeak, 4) +
                           ",\"position\":" + quoted(b.position) + "}";
                }
                out += "]}";
            }
            out += "]}";
        }
        out += "],";
    }
    out += "\"acceptance_settings\":{\"bands\":[";
    for (std::size_t band = 0; band < 4; ++band) {
        out += (band > 0 ? "," : "");
        out += "{\"band\":" + quoted(analysis::bandName(band)) +
               ",\"window_mm\":" + number(s.windowMm[band], 1) +
               ",\"limit_mm\":" + (s.limitMm[band] > 0 ? number(s.limitMm[band], 4) : "null") + "}";
    }
    out += "],\"allowed_share_percent\":" + number(s.allowedSharePercent, 2) + "},";
    out += "\"spectrum_bands\":[";
    const auto& bands = assessment::roughnessBands();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        out += (b > 0 ? "," : "");
        out += "{\"nominal_mm\":" + std::to_string(bands[b].nominalMm) + ",\"iso3095_limit_db\":" +
               (bands[b].isoLimitDb ? number(*bands[b].isoLimitDb, 1) : "null") +
               ",\"chord_blind\":" + (assessment.spectrumBandBlind(b) ? "true" : "false") + "}";
    }
    out += "],\"rails\":[";
    bool firstRail = true;
    for (const assessment::RailAssessment& rail : assessment.rails) {
        out += firstRail ? "" : ",";
        firstRail = false;
        out += "{\"rail\":" + quoted(rail.side == recording::RailSide::Right ? "right" : "left");
        out += ",\"run\":[";
        for (std::size_t band = 0; band < 4; ++band) {
            out += band > 0 ? "," : "";
            out += acceptanceJson(rail.bands[band].run);
        }
        out += "],\"sections\":[";
        for (std::size_t sec = 0; sec < rail.sectionRanges.size(); ++sec) {
            out += (sec > 0 ? "," : "");
            out += "{\"range\":" + quoted(rail.sectionRanges[sec]) + ",\"acceptance\":[";
            for (std::size_t band = 0; band < 4; ++band) {
                const auto& sections = rail.bands[band].sections;
                out += (band > 0 ? "," : "");
                out += sec < sections.size() ? acceptanceJson(sections[sec]) : "null";
            }
            out += "],\"spectrum_db\":";
            out += sec < rail.spectrum.sections.size() ? levelsJson(rail.spectrum.sections[sec])
                                                       : "null";
            out += "}";
        }
        out += "],\"stretches\":[";
        for (std::size_t i = 0; i < rail.stretches.size(); ++i) {
            const assessment::GrindStretch& st = rail.stretches[i];
            out += (i > 0 ? "," : "");
            out += "{\"band\":" + quoted(analysis::bandName(st.band)) +
                   ",\"start\":" + quoted(recording::kmPostText(st.startM)) +
                   ",\"end\":" + quoted(recording::kmPostText(st.endM)) +
                   ",\"start_m\":" + number(st.startM, 3) + ",\"end_m\":" + number(st.endM, 3) +
                   ",\"length_m\":" + number(st.lengthM, 3) +
                   ",\"largest_peak_to_peak_mm\":" + number(st.largestPeakToPeakMm, 4) +
                   ",\"severity\":" + number(st.severity, 3) + "}";
        }
        out += "],\"grind_length_m\":" + number(rail.grindLengthM, 3);
        out += ",\"spectrum_db\":" + levelsJson(rail.spectrum.run) + "}";
    }
    return out + "]}";
}

std::string csvText(const TextTable& table) {
    std::string out;
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string& field = row[i];
            out += i > 0 ? "," : "";
            if (field.find_first_of(",\"\n") == std::string::npos) {
                out += field;
                continue;
            }
            out += '"';
            for (const char c : field) {
                out += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            out += '"';
        }
        out += "\n";
    }
    return out;
}

}  // namespace sundrel::report
