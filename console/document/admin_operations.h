// The document's operations around the administration table: sending the
// default configuration's data to the unit, reading the table again after a
// restore, and the quick set-up snapshot.
//
// Unit operations of a subsystem live in a class of their own that takes the
// document; the document's method of the same name forwards in one line, so
// the document does not grow with every subsystem.
#pragma once

#include <string>

namespace radurad {

class CRaduradDoc;

class CAdminOperations {
public:
    explicit CAdminOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // Checks the default configuration file, asks, and sends its data to
    // the unit under the full progress window; reports by message boxes.
    void SendDefaultParameters();
    // Work item: the file's bytes after its header as table 52.
    void SendDefaultDataWorker(const std::string& path);
    // Work item (information window): reads table 0 again after a restore.
    void ReloadAdministrationWorker();

    // The whole document into / back from "quicksetup.tmp" in the data folder.
    // Writes the document as a parameter file (0600) through a temporary name
    // and a rename; false when any step failed (nothing is left behind).
    static bool WriteDocumentFile(CRaduradDoc& doc, const std::string& path);
    bool SaveQuickSetupSnapshot();
    bool RestoreQuickSetupSnapshot();
    static std::string QuickSetupSnapshotPath();
    // Removes the snapshot's files (they hold passwords).
    static void DeleteQuickSetupSnapshot();

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
