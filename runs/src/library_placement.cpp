#include "runs/library_placement.h"

#include "analysis/pair_placement.h"
#include "platform/gbk_text.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

std::string lineOf(const analysis::PairResult& pair) {
    const AnalysisInfoBlock info = pair.lastInfo();
    return platform::gbkToUtf8(platform::readGbkField(info.lineName, sizeof info.lineName));
}

bool placeByLibrary(RunLibrary& library, analysis::PairResult& pair, std::string& error) {
    const auto correction = library.correction(pairIdentity(pair), error);
    if (!correction) {
        return false;
    }
    const auto table = library.chainage(lineOf(pair), error);
    if (!table) {
        return false;
    }
    if (!analysis::placePair(pair, *correction, *table, error)) {
        error = "里程校正未能应用：" + error;
        return false;
    }
    return true;
}

}  // namespace sundrel::runs
