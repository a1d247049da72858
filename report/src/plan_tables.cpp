/*
 * Turns a grinding plan into a numbered job table, a table of totals per line and one JSON
 * document that holds the settings, every job with its stretches, and the totals. The table and
 * the JSON read the same plan fields. They differ in how they name rails: the tables use display
 * names, the JSON uses "left"/"right". They also differ in decimals: severity gets two in the
 * table and three in the JSON. Both look up each job's line in the plan's chainage through
 * postsOf, so a line with no chainage entry still gets post text.
 */
#include "report/plan_tables.h"

#include "analysis/analysis_rules.h"
#include "assessment/growth_forecast.h"
#include "core/number_text.h"
#include "platform/json_writer.h"
#include "report_json.h"

namespace sundrel::report {
namespace {

using core::fixedText;

// Always returns a reference that outlives the call. It is either the plan's table for the line or
// a default-constructed static built once on first use, so callers never deal with a missing line.
const chainage::ChainageTable& postsOf(const runs::GrindingPlan& plan, const std::string& line) {
    static const chainage::ChainageTable kNoBreaks;
    const auto found = plan.chainage.find(line);
    return found == plan.chainage.end() ? kNoBreaks : found->second;
}

// Joins display names with the Chinese enumeration comma and adds no separator before the first,
// so two sides give "A、B" and an empty list gives "".
std::string railsText(const std::vector<recording::RailSide>& rails) {
    std::string text;
    for (const recording::RailSide side : rails) {
        text += (text.empty() ? "" : "、") + std::string(railName(side));
    }
    return text;
}

// Same joining rule as railsText, applied to band names.
std::string bandsText(const std::vector<std::size_t>& bands) {
    std::string text;
    for (const std::size_t band : bands) {
        text += (text.empty() ? "" : "、") + std::string(analysis::bandName(band));
    }
    return text;
}

// Run ids joined by single spaces, so {3, 7} gives "3 7" and an empty list gives "".
std::string runsText(const std::vector<std::int64_t>& runs) {
    std::string text;
    for (const std::int64_t run : runs) {
        text += (text.empty() ? "" : " ") + std::to_string(run);
    }
    return text;
}

// 已超限, or the date the job's first stretch is forecast to fail.
std::string whenText(const runs::GrindJob& job) {
    // failsNow wins over any forecast day. A job with neither flag nor day gets an empty cell.
    if (job.failsNow) {
        return "已超限";
    }
    return job.earliestCrossingDay ? "预计 " + assessment::dateOfDay(*job.earliestCrossingDay) : "";
}

}  // namespace

// One row per job in plan order. The post columns show kilometre-post text from the line's
// chainage, followed by the raw metres to two decimals and the length to one.
TextTable planTable(const runs::GrindingPlan& plan) {
    TextTable table = {{"序号", "线路", "起点", "终点", "起点(m)", "终点(m)", "长度(m)", "钢轨",
                        "波段", "状态", "严重度", "依据运行"}};
    // An index loop rather than range-for, because i + 1 is the 1-based serial number shown in the
    // first column.
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const runs::GrindJob& job = plan.jobs[i];
        const chainage::ChainageTable& posts = postsOf(plan, job.line);
        table.push_back({std::to_string(i + 1), job.line, posts.postText(job.fromM),
                         posts.postText(job.toM), fixedText(job.fromM, 2), fixedText(job.toM, 2),
                         fixedText(job.lengthM, 1), railsText(job.rails), bandsText(job.bands),
                         whenText(job), fixedText(job.severity, 2), runsText(job.runs)});
    }
    return table;
}

// One row per entry of plan.totals, kept in the plan's order.
TextTable planTotalsTable(const runs::GrindingPlan& plan) {
    TextTable table = {{"线路", "作业数", "打磨长度(m)"}};
    for (const runs::LineTotal& total : plan.totals) {
        table.push_back({total.line, std::to_string(total.jobs), fixedText(total.lengthM, 1)});
    }
    return table;
}

// Writes settings, then jobs, then totals. Every begin on the writer has to be closed in matching
// order before take() is called.
std::string planJson(const runs::GrindingPlan& plan) {
    const runs::PlanSettings& s = plan.settings;
    platform::JsonWriter json;
    json.beginObject()
        .key("settings")
        .beginObject()
        .fixedField("horizon_days", s.horizonDays, 1)
        .fixedField("join_gap_m", s.joinGapM, 1)
        .fixedField("shortest_job_m", s.shortestJobM, 1)
        .fixedField("allowed_share_percent", s.allowedSharePercent, 2)
        .textField("today", assessment::dateOfDay(s.today))
        .beginArray("limits_mm");
    // Each limit goes out as a bare number with four decimals, in stored order.
    for (const double limit : s.limitMm) {
        json.fixed(limit, 4);
    }
    // Closes limits_mm and then settings before opening the jobs array at the top level.
    json.endArray().endObject().beginArray("jobs");
    for (const runs::GrindJob& job : plan.jobs) {
        const chainage::ChainageTable& posts = postsOf(plan, job.line);
        // forecast_date is an empty string, not null, when there is no crossing day. fails_now is
        // written separately, so both can appear together.
        json.beginObject()
            .textField("line", job.line)
            .textField("from", posts.postText(job.fromM))
            .textField("to", posts.postText(job.toM))
            .fixedField("from_m", job.fromM, 2)
            .fixedField("to_m", job.toM, 2)
            .fixedField("length_m", job.lengthM, 1)
            .key("fails_now")
            .boolean(job.failsNow)
            .textField("forecast_date", job.earliestCrossingDay
                                            ? assessment::dateOfDay(*job.earliestCrossingDay)
                                            : std::string())
            .fixedField("severity", job.severity, 3)
            .beginArray("rails");
        // Rails are written with their JSON keys, not the display names the table uses.
        for (const recording::RailSide side : job.rails) {
            json.text(jsonRailKey(side));
        }
        json.endArray().beginArray("bands");
        for (const std::size_t band : job.bands) {
            json.text(analysis::bandName(band));
        }
        json.endArray().beginArray("runs");
        for (const std::int64_t run : job.runs) {
            json.integer(run);
        }
        json.endArray().beginArray("stretches");
        // Each stretch carries its own rail, band, value and forecast, which gives the detail
        // behind the job's summary fields.
        for (const runs::PlannedStretch& stretch : job.stretches) {
            json.beginObject()
                .textField("rail", jsonRailKey(stretch.side))
                .textField("band", analysis::bandName(stretch.band))
                .fixedField("from_m", stretch.fromM, 2)
                .fixedField("to_m", stretch.toM, 2)
                .fixedField("value_mm", stretch.valueMm, 4)
                .key("fails_now")
                .boolean(stretch.failsNow)
                .textField("forecast_date", stretch.crossingDay
                                                ? assessment::dateOfDay(*stretch.crossingDay)
                                                : std::string())
                .endObject();
        }
        json.endArray().endObject();
    }
    // Totals mirror planTotalsTable, with the job count written as an integer.
    json.endArray().beginArray("totals");
    for (const runs::LineTotal& total : plan.totals) {
        json.beginObject()
            .textField("line", total.line)
            .field("jobs", total.jobs)
            .fixedField("length_m", total.lengthM, 1)
            .endObject();
    }
    json.endArray().endObject();
    // take() hands over the finished text.
    return json.take();
}

}  // namespace sundrel::report
