// The precondition analysis that prepares the dialog before it is shown.

#include "tool/CToolDialog.h"
#include "core/probe.h"
#include "tool/messagebox.h"

bool CToolDialog::analyse(const char *argument)
{
    return analyse(AnalysisRequest::fromArgument(argument));
}

bool CToolDialog::analyse(const AnalysisRequest &request)
{
    const Analysis analysis = analysePreconditions(readAnalysisFacts(), request, state());
    // Applied before the refusal is looked at, so a refused run also leaves its state in the
    // fields and widgets.
    showState(analysis.state);
    if (analysis.refusal) {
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
