// Writes the html page of a database with a track profile, through the core's export, for
// the browser tests: page_with_profile DATABASE PROFILE OUT. Exit status 0 when the page
// was written, 1 when the database or the profile could not be read or the page written.
#include <cstdio>

#include "database/load.h"
#include "database/report_list.h"
#include "database/session.h"
#include "database/track_profile.h"
#include "output/export.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: page_with_profile DATABASE PROFILE OUT\n");
        return 2;
    }
    try {
        DatabaseSession session;
        StringReportList report;
        LoadDatabase(session, argv[1], report);
        const TrackProfile profile = TrackProfile::Read(argv[2]);
        ExportOptions options;
        options.format = ExportFormat::html;
        options.profile = &profile;
        const ExportResult result = Export(session, argv[3], options);
        if (result.outcome != ExportOutcome::written) {
            std::fprintf(stderr, "%s: %s\n", argv[3], ExportOutcomeMessage(result.outcome));
            return 1;
        }
    } catch (const ProfileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const CException& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.GetErrorMessage().c_str());
        return 1;
    }
    return 0;
}
