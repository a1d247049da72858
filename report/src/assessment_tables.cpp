/*
 * Turns a pair assessment, and optionally the engine's pair result and a run comparison, into text
 * tables and one JSON document. A TextTable is rows of strings whose first row is the header. A
 * VerdictTable adds one flag per row marking failing rows, so that renderers can highlight the
 * verdict cell; the header's flag is false. The tables all read the same RailAssessment data: run
 * and per-section band acceptance, grind stretches and roughness spectra. assessmentJson nests the
 * anonymous writers in a fixed order: pair if given, acceptance settings, spectrum bands, rails,
 * then comparison if given. csvText serialises any TextTable.
 */
#include "report/assessment_tables.h"

#include <algorithm>
#include <optional>

#include "analysis/analysis_rules.h"
#include "analysis/pair_joining.h"
#include "assessment/acceptance_presets.h"
#include "chainage/run_correction.h"
#include "core/number_text.h"
#include "platform/json_writer.h"
#include "recording/km_post.h"
#include "report_json.h"

namespace sundrel::report {
namespace {

using core::fixedText;

constexpr const char* kFailingVerdict = "不合格";

// Columns follow acceptanceTable's header. The window has no decimals. Limit and share are blank
// for an unjudged band, while the largest value is always printed.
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

using platform::JsonWriter;

// A band's acceptance; its limit, share and verdict null where the band is
// not judged.
void writeAcceptance(JsonWriter& json, const assessment::BandAcceptance& a) {
    // Wraps a value so that it is written only for a judged band and passed as empty otherwise.
    const auto judged = [&](double value) {
        return a.judged ? std::optional<double>(value) : std::nullopt;
    };
    json.beginObject()
        .fixedField("window_mm", a.windowMm, 1)
        .fixedField("limit_mm", judged(a.limitMm), 4)
        .fixedField("share_percent", judged(a.sharePercent), 3)
        .fixedField("largest_peak_to_peak_mm", a.largestPeakToPeakMm, 4)
        .key("passes");
    // An unjudged band writes null rather than false, so that it stays distinct from a failing
    // one.
    if (a.judged) {
        json.boolean(a.passes);
    } else {
        json.null();
    }
    json.endObject();
}

// The engine's results of one rail's file: its result code, exceed ratios
// and 100 m section records.
void writeFile(JsonWriter& json, const analysis::RailResult& rail) {
    json.beginObject().textField("path", rail.path).field("result", rail.result).key("rail");
    // A file with side None writes null for its rail instead of a rail key.
    if (rail.side == recording::RailSide::None) {
        json.null();
    } else {
        json.text(jsonRailKey(rail.side));
    }
    json.beginArray("exceed_ratios_percent");
    // One entry per ratio in rail.exceedRatios, in order, each with three decimals.
    for (const double ratio : rail.exceedRatios) {
        json.fixed(ratio, 3);
    }
    json.endArray().beginArray("sections");
    for (const SectionRecord& record : rail.sections) {
        json.beginObject().textField("range", record.range).beginArray("bands");
        for (const BandResult& b : record.bands) {
            json.beginObject()
                .fixedField("ratio_percent", b.ratio, 3)
                .fixedField("peak_to_peak_mm", b.peakToPeak, 4)
                .textField("position", b.position)
                .endObject();
        }
        json.endArray().endObject();
    }
    json.endArray().endObject();
}

// The limits the pair was analysed with and each rail's file.
void writePair(JsonWriter& json, const analysis::PairResult& pair) {
    // Limits get four decimals, the same as the other millimetre fields in this JSON.
    json.beginArray("limits_mm");
    for (const double limit : pair.thresholds) {
        json.fixed(limit, 4);
    }
    json.endArray().beginArray("files");
    for (const analysis::RailResult& rail : pair.rails) {
        writeFile(json, rail);
    }
    json.endArray();
    // How the km-posts were corrected, when they were (null: as recorded).
    json.key("km_post_correction");
    // The correction object is written only when corrects() holds; otherwise the key gets null.
    if (pair.correction.corrects()) {
        json.beginObject()
            .textField("summary", chainage::correctionSummary(pair.correction))
            .textField("by", pair.correction.by)
            .textField("at", pair.correction.at)
            .textField("why", pair.correction.why)
            .endObject();
    } else {
        json.null();
    }
    // The pieces of one night it was joined from (null: one recording).
    json.key("joined");
    // Pieces and gaps are written only for a joined pair; a single recording gets null.
    if (pair.joined()) {
        json.beginObject().textField("summary", analysis::joinSummary(pair)).beginArray("pieces");
        for (const analysis::JoinedPiece& piece : pair.pieces) {
            json.beginObject()
                .textField("file", piece.path)
                .textField("start_time", piece.startTime)
                .fixedField("from_m", piece.fromM, 2)
                .fixedField("to_m", piece.toM, 2)
                .fixedField("shift_m", piece.shiftM, 3)
                .key("aligned")
                .boolean(piece.aligned)
                .endObject();
        }
        json.endArray().beginArray("gaps");
        for (const analysis::JoinGap& gap : pair.gaps) {
            json.beginObject()
                .fixedField("from_m", gap.fromM, 2)
                .fixedField("to_m", gap.toM, 2)
                .endObject();
        }
        json.endArray().endObject();
    } else {
        json.null();
    }
}

// Per band its name, window and limit (null: not judged), and the share of
// windows allowed above it.
void writeAcceptanceSettings(JsonWriter& json, const assessment::AcceptanceSettings& s) {
    json.key("acceptance_settings").beginObject().beginArray("bands");
    // Always exactly four bands, indexed 0…3 into windowMm and limitMm.
    for (std::size_t band = 0; band < 4; ++band) {
        json.beginObject()
            .textField("band", analysis::bandName(band))
            .fixedField("window_mm", s.windowMm[band], 1)
            .fixedField("limit_mm",
                        s.limitMm[band] > 0 ? std::optional(s.limitMm[band]) : std::nullopt, 4)
            .endObject();
    }
    json.endArray()
        .fixedField("allowed_share_percent", s.allowedSharePercent, 2)
        .textField("statistic", assessment::statisticWord(s.statistic))
        .textField("preset", assessment::presetName(s.preset))
        .textField("judged_by", assessment::judgedByText(s))
        .textField("note", assessment::presetNote(s.preset))
        .endObject();
}

// The one-third-octave bands of the spectrum: nominal wavelength, ISO 3095
// limit, whether the chords cannot see them.
void writeSpectrumBands(JsonWriter& json, const assessment::PairAssessment& assessment) {
    json.beginArray("spectrum_bands");
    const auto& bands = assessment::roughnessBands();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        json.beginObject()
            .field("nominal_mm", bands[b].nominalMm)
            .fixedField("iso3095_limit_db", bands[b].isoLimitDb, 1)
            .key("chord_blind")
            .boolean(assessment.spectrumBandBlind(b))
            .endObject();
    }
    json.endArray();
}

// Each section's acceptance per band and its levels; null where a band or
// the spectrum has no value for the section.
void writeSections(JsonWriter& json, const assessment::RailAssessment& rail) {
    json.beginArray("sections");
    // Sections follow sectionRanges. Each section's acceptance array always has four entries: a
    // band with fewer section results gives null in its slot, so positions stay aligned to band
    // indices.
    for (std::size_t sec = 0; sec < rail.sectionRanges.size(); ++sec) {
        json.beginObject().textField("range", rail.sectionRanges[sec]).beginArray("acceptance");
        for (std::size_t band = 0; band < 4; ++band) {
            const auto& sections = rail.bands[band].sections;
            if (sec < sections.size()) {
                writeAcceptance(json, sections[sec]);
            } else {
                json.null();
            }
        }
        json.endArray().key("spectrum_db");
        // The spectrum can have fewer sections than sectionRanges; the missing ones give null.
        if (sec < rail.spectrum.sections.size()) {
            writeLevelsJson(json, rail.spectrum.sections[sec].levelDb);
        } else {
            json.null();
        }
        json.endObject();
    }
    json.endArray();
}

// Writes each end both as post text through the chainage table and as raw metres.
void writeStretch(JsonWriter& json, const assessment::GrindStretch& stretch,
                  const chainage::ChainageTable& chainage) {
    json.beginObject()
        .textField("band", analysis::bandName(stretch.band))
        .textField("start", chainage.postText(stretch.startM))
        .textField("end", chainage.postText(stretch.endM))
        .fixedField("start_m", stretch.startM, 3)
        .fixedField("end_m", stretch.endM, 3)
        .fixedField("length_m", stretch.lengthM, 3)
        .fixedField("largest_peak_to_peak_mm", stretch.largestPeakToPeakMm, 4)
        .fixedField("severity", stretch.severity, 3)
        .endObject();
}

// A rail's judgement: the run's acceptance per band, each section's, the
// stretches to grind and their length, the run's levels.
void writeRail(JsonWriter& json, const assessment::RailAssessment& rail,
               const chainage::ChainageTable& chainage) {
    json.beginObject().textField("rail", jsonRailKey(rail.side)).beginArray("run");
    // One entry per band, in the order of rail.bands.
    for (const assessment::BandAssessment& band : rail.bands) {
        writeAcceptance(json, band.run);
    }
    json.endArray();
    writeSections(json, rail);
    json.beginArray("stretches");
    for (const assessment::GrindStretch& stretch : rail.stretches) {
        writeStretch(json, stretch, chainage);
    }
    json.endArray().fixedField("grind_length_m", rail.grindLengthM, 3).key("spectrum_db");
    writeLevelsJson(json, rail.spectrum.run.levelDb);
    json.endObject();
}

}  // namespace

// Only Right maps to 右轨; every other side, None included, reads as 左轨.
const char* railName(recording::RailSide side) {
    return side == recording::RailSide::Right ? "右轨" : "左轨";
}

// Unjudged comes first, so passes is never read for a band that was not judged.
const char* verdictText(const assessment::BandAcceptance& acceptance) {
    if (!acceptance.judged) {
        return "未评判";
    }
    return acceptance.passes ? "合格" : kFailingVerdict;
}

// Only the last column of a flagged row counts, and both vectors are bounds-checked, so any
// out-of-range cell gives false. In a seven-column table with row 2 flagged, failing(2, 6) is true
// and failing(2, 5) is false.
bool VerdictTable::failing(std::size_t row, std::size_t column) const {
    return row < failingRows.size() && failingRows[row] && row < text.size() &&
           column + 1 == text[row].size();
}

std::string windowValueName(const assessment::AcceptanceSettings& settings) {
    // The range keeps the words the tables always had.
    return settings.statistic == assessment::WindowStatistic::Range
               ? "窗口峰峰值"
               : std::string("窗口") + assessment::statisticName(settings.statistic);
}

// A negative section gives the whole-run row for each band. Otherwise each band gives that
// section's row, and a band with fewer sections is skipped, so a rail can yield fewer than four
// rows.
VerdictTable acceptanceTable(const assessment::PairAssessment& assessment, int section) {
    const std::string largest = "最大" + windowValueName(assessment.settings) + "(mm)";
    VerdictTable table = {
        {{"钢轨", "波段", "窗长(mm)", "限值(mm)", "超限比例(%)", largest, "判定"}}, {false}};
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

// For each rail, four whole-run rows labelled 全程 come first, then every section's rows band by
// band. A band with no result for a section gets no row.
VerdictTable sectionAcceptanceTable(const assessment::PairAssessment& assessment) {
    VerdictTable table = {{{"钢轨", "区段", "波段", "窗长(mm)", "限值(mm)", "超限比例(%)",
                            "最大" + windowValueName(assessment.settings) + "(mm)", "判定"}},
                          {false}};
    const auto row = [&](const assessment::RailAssessment& rail, const std::string& range,
                         std::size_t band, const assessment::BandAcceptance& a) {
        // Same cells as acceptanceRow, with the range inserted as the second column.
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

// The header has 2 + 3 × 4 = 14 columns. Each row gets three cells per band record, so a record
// with fewer than four bands gives a shorter row.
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

// One row per spectrum band for each range: first the whole run, then each spectrum section. A
// section beyond sectionRanges gets an empty range label.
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
    // Most severe first. The sort is stable, so equal severities keep rail order, then the order
    // of stretches within a rail.
    std::stable_sort(rows.begin(), rows.end(), [](const StretchRow& a, const StretchRow& b) {
        return a.stretch.severity > b.stretch.severity;
    });
    return rows;
}

// The limit column is read from the settings by the stretch's band, not from the stretch itself.
TextTable stretchTable(const assessment::PairAssessment& assessment) {
    TextTable table = {{"钢轨", "波段", "起点", "终点", "起点(m)", "终点(m)", "长度(m)",
                        "最大" + windowValueName(assessment.settings) + "(mm)", "限值(mm)",
                        "严重度"}};
    for (const StretchRow& e : stretchRows(assessment)) {
        const assessment::GrindStretch& s = e.stretch;
        table.push_back(
            {railName(e.side), analysis::bandName(s.band), assessment.chainage.postText(s.startM),
             assessment.chainage.postText(s.endM), fixedText(s.startM, 2), fixedText(s.endM, 2),
             fixedText(s.lengthM, 2), fixedText(s.largestPeakToPeakMm, 3),
             fixedText(assessment.settings.limitMm[s.band], 3), fixedText(s.severity, 2)});
    }
    return table;
}

// Like spectrumSectionsTable for a single range: a negative section takes the run, otherwise that
// section, and a rail without that section adds no rows.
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

// pair and comparison may be null; their keys are then left out of the object entirely.
std::string assessmentJson(const assessment::PairAssessment& assessment,
                           const analysis::PairResult* pair,
                           const runs::RunComparison* comparison) {
    JsonWriter json;
    json.beginObject();
    if (pair != nullptr) {
        writePair(json, *pair);
    }
    writeAcceptanceSettings(json, assessment.settings);
    writeSpectrumBands(json, assessment);
    json.beginArray("rails");
    for (const assessment::RailAssessment& rail : assessment.rails) {
        writeRail(json, rail, assessment.chainage);
    }
    json.endArray();
    if (comparison != nullptr) {
        json.key("comparison");
        writeComparisonJson(json, *comparison);
    }
    json.endObject();
    return json.take();
}

// Fields are joined with commas, and each row ends with a newline. A field holding a comma, a
// double quote or a newline is wrapped in quotes with every quote doubled, e.g. a"b,c becomes
// "a""b,c". Any other field is written as it is.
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
