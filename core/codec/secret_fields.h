#pragma once
// The fields of the administration table (unit table 0) that hold
// passwords, as the security and e-mail codecs place them: the bytes the
// communication log masks when the table, or a keyed record of it, crosses
// the wire.

#include <cstddef>
#include <vector>

namespace vpcodec {

struct ByteRange {
    std::size_t offset, size;
};

// In the table image: the administrator's, system manager's and message
// manager's passwords and the default password of new mailboxes (the same
// place in every layout).
std::vector<ByteRange> SecurityPasswordFields();
// In the e-mail integration record of a layout (10, 11, 20): the POP before
// SMTP password and the SMTP authentication password; none for another code.
std::vector<ByteRange> EmailPasswordFields(unsigned char version);
// Both in the table image of a layout, the e-mail ones at that layout's
// e-mail record.
std::vector<ByteRange> AdmiPasswordFields(unsigned char version);
// The e-mail integration record of a layout: its offset in the table image
// and its size (0 for another code).
std::size_t EmailRecordOffset(unsigned char version);
std::size_t EmailRecordSize(unsigned char version);

}  // namespace vpcodec
