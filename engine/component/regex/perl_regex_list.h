// TPerlRegExList: several TPerlRegEx objects searched together over one common subject. The
// list refers to its members without owning them; a member that is freed leaves every list
// that holds it. Indexes count from 0.
#pragma once

#include <string>
#include <vector>

#include "engine/component/regex/perl_regex.h"
#include "platform/object.h"
#include "platform/unicode_string.h"

namespace ps {

class TPerlRegExList : public rtl::TObject {
    RTL_CLASS(TPerlRegExList, rtl::TObject)

public:
    TPerlRegExList() = default;
    ~TPerlRegExList() override;

    int Add(TPerlRegEx* ARegEx);
    void Clear();
    void Delete(int Index);
    int IndexOf(TPerlRegEx* ARegEx) const;
    void Insert(int Index, TPerlRegEx* ARegEx);
    // Starts over from the subject's first byte.
    bool Match();
    // The next match of any member: the one that begins first (the earlier member on equal
    // starts) after the last match found.
    bool MatchAgain();

    // ---- Properties ----
    TPerlRegEx* RegEx(int Index) const;
    void SetRegEx(int Index, TPerlRegEx* value);
    int Count() const noexcept { return static_cast<int>(members_.size()); }
    rtl::UnicodeString Subject() const;
    void SetSubject(const rtl::UnicodeString& value);
    int Start() const noexcept { return start_; }
    void SetStart(int value);
    int Stop() const noexcept { return stop_; }
    void SetStop(int value);
    TPerlRegEx* MatchedRegEx() const noexcept { return matchedRegEx_; }

private:
    friend class TPerlRegEx;

    void CheckIndex(int index, int limit) const;
    // Gives the common subject, start and stop to a member.
    void Share(TPerlRegEx& member) const;
    void Attach(TPerlRegEx* member);
    void Detach(TPerlRegEx* member) noexcept;
    // Called by a member that is being freed: removes every entry of it.
    void DropMember(TPerlRegEx* member) noexcept;

    std::vector<TPerlRegEx*> members_;
    rtl::UnicodeString subject_;
    int subjectLength_ = 0;  // bytes of the subject in UTF-8
    int start_ = 1;
    int stop_ = 0;
    TPerlRegEx* matchedRegEx_ = nullptr;
};

}  // namespace ps
