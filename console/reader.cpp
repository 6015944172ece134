// The integer entry over a caller's bytes (reader.h).
#include "reader.h"

namespace console
{

bool Reader::refill()
{
    if (ended_)
        return false;
    next_ = 0;
    end_ = fill_(context_, buffer_, capacity_);
    ended_ = end_ == 0;
    return !ended_;
}

Entry read_integer(Reader& in, std::int32_t& value) { return take_integer(in, value); }

bool drop_line(Reader& in) { return take_line(in); }

} // namespace console
