#pragma once

#include "core/stick/stickfeedback.h"
#include "forms/CSetupBase.h"
#include "platform/host.h"
#include "platform/result.h"

#include <QString>

// The "KVx Image Wizard": the user picks setup programs and has an installation stick written
// (core/stick/stickcreation.h). The labels show the choices; the members hold them.
class CSetupDialog : public CSetupBase
{
    Q_OBJECT

public:
    CSetupDialog();

    // Source bytes read so far in the current stick creation; the progress bar shows them.
    qint64 copiedBytes;
    // True once the user has chosen an add-on setup.
    bool addonSelected;
    // The path chosen for each row; empty while none was (core/stick/neverchosen.h).
    QString toolSetup;
    QString vortanSetup;
    QString firmwareSetup;
    QString addonSetup;

    // Copies one file in 5 MiB blocks, moving the bar and keeping the window responsive.
    // Succeeds when the whole source, as it was when opened, reached the destination, or when
    // the source is what a row never chosen shows, "---" (core::NeverChosenName). Otherwise the
    // failure is what the user is told; a partial destination is removed. The stick's creation
    // does not call it: it opens every setup before the stick changes and copies each through
    // the core's copySetup itself (core/stick/stickcreation.h).
    Result<> copySetupFile(const QString &source, const QString &destination);
    // The same copy as a yes or no, for a caller that tells no reason: true when it succeeded.
    bool copyFile(const QString &source, const QString &destination);

protected slots:
    void toolSlot() override;
    void vortanSlot() override;
    void firmwareSlot() override;
    void addonSlot() override;
    void createSlot() override;

private:
    // Lets the user choose a file for the row whose choice is shown by label and held in chosen;
    // true when one was chosen.
    bool chooseSource(QLabel *label, QString &chosen, const platform::WindowsPath &startDirectory);
    // Sets the bar up for total bytes; the bar's range is an int, so large totals are shown
    // scaled down.
    void startProgress(qint64 total);
    // Adds a copied block to copiedBytes, shows it and lets the window respond.
    void showCopied(qint64 bytes);
    // How the stick's creation shows itself in the wizard: boxes with the wizard as parent, the
    // bar, and the removal choosers.
    core::StickFeedback stickFeedback();
    // After a failed copy, or a check that found the stick unable to take the setups, the user
    // may delete files on the stick one by one.
    void offerRemovals(const QString &stickRoot);

    int progressBarShift = 0;
    // The bar's text while it counts copied bytes; the read-back shows its own meanwhile.
    QString copyFormat;
};
