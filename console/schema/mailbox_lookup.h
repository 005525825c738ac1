// What the validator's number checks need of a list of mailboxes: counting,
// field texts and searches by field. The console's mailbox list implements it;
// tests give small lists of their own.
#pragma once

#include <string>

namespace schema {

class IMailboxLookup {
public:
    // Field numbers of GetFieldText and FindByField (those of the mailbox list).
    enum LookupField {
        kLookupNumber = 0,
        kLookupExtension = 1,
        kLookupInterviewMailbox = 2,
        kLookupAllCallsTransfer = 5,
    };

    virtual ~IMailboxLookup() = default;
    virtual int GetCount() const = 0;
    // The text of one field of the mailbox at `index`; empty when out of range.
    virtual std::string GetFieldText(int index, int field) = 0;
    // The index of the first mailbox whose field equals `text`, -1 when none.
    virtual int FindByField(const std::string& text, int field) = 0;
    // The number of the first mailbox of class of service 64, empty when none.
    virtual std::string FindCos64Mailbox(int* index = nullptr) = 0;
};

}  // namespace schema
