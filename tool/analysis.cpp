// The precondition analysis that prepares the dialog before it is shown.

#include "tool/CToolDialog.h"
#include "core/analysisreport.h"
#include "core/probe.h"
#include "core/runlog.h"
#include "tool/messagebox.h"

bool CToolDialog::analyse(const char *argument)
{
    return analyse(AnalysisRequest::fromArgument(argument));
}

bool CToolDialog::analyse(const AnalysisRequest &request)
{
    const AnalysisFacts facts = readAnalysisFacts();
    const Analysis analysis = analysePreconditions(facts, request, state());
    runlog::note(QStringLiteral("analysis, asked for %1:\n").arg(requestDescription(request))
                 + analysisFactLines(facts).join(QLatin1Char('\n')) + QLatin1Char('\n')
                 + analysisDecisionLines(facts, analysis).join(QLatin1Char('\n')));
    showState(analysis.state);
    if (analysis.refusal) {
        preconditionsRefused = true;
        showMessage(*analysis.refusal, nullptr);
        return false;
    }
    return true;
}

Host::Code CToolDialog::probeHost()
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::probeHost();
}

WindowsVersion CToolDialog::probeWindows()
{
    return ::probeWindows();
}
