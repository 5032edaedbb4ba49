#pragma once

// The analysis in words, for the run's log and the report of "-check": the facts it read and
// what it decided.

#include "core/analysis.h"

#include <QString>
#include <QStringList>

namespace core {

// The host as the log names it: "QMB9", "simulation PC", ...
QString hostDescription(Host::Code host);

// What the caller asked the analysis for.
QString requestDescription(const AnalysisRequest &request);

// One line for each fact the analysis read.
QStringList analysisFactLines(const AnalysisFacts &facts);

// What the analysis decided: the framework it found, whether the preconditions were tested, and
// the refusal's text or that the installation may go ahead.
QStringList analysisDecisionLines(const AnalysisFacts &facts, const Analysis &analysis);

} // namespace core
