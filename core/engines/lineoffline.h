#pragma once
// A scope object that takes all 24 lines of the unit off-line for an
// operation that needs idle lines and brings them back on-line when it is
// destroyed (unless told to keep them off-line, or the off-line step failed).
//
// The owner window lends the utility engine: the object sends it
// (message, 1, 0) and the window answers with a CUtilityEngine* that carries
// one reference for the object, or 0 when it has none.

#include "core/foundation/vmobject.h"
#include "core/foundation/vmthread.h"

#include <cstdint>

namespace platform {
class MessageTarget;
}

class CLineOFLNAndRestore : public VMObject {
public:
    // Takes the lines off-line with mode 1; the third argument is not used.
    CLineOFLNAndRestore(platform::MessageTarget* window, unsigned int message, int reserved);
    CLineOFLNAndRestore(unsigned char mode, platform::MessageTarget* window, unsigned int message);
    ~CLineOFLNAndRestore() override;
    CLineOFLNAndRestore(const CLineOFLNAndRestore&) = delete;
    CLineOFLNAndRestore& operator=(const CLineOFLNAndRestore&) = delete;

    // TRUE when ports 0 to 23 went off-line.
    int SetOffline(unsigned char mode);
    // TRUE when ports 0 to 23 came back on-line.
    int Restore();
    void DontRestoreOnDestroy() { m_keepOffline = 1; }
    int OfflineFailed() const { return m_offlineFailed; }
    // Asks the user (warning, OK and Cancel); TRUE for OK.
    static int ConfirmOFLNIsOK();
    // Returns 1 and does nothing else.
    int SmartSetOffline() { return 1; }

protected:
    long SendMessageA(int wParam, long lParam);

private:
    platform::MessageTarget* m_window;
    unsigned int m_message;
    int m_keepOffline = 0;
    VMThread m_thread;  // never started
    int m_offlineFailed = 0;
};
