// no_exceptions.h - the boundary of the public interface. Public functions are
// called from C and from code built by other compilers, where a C++ exception
// (std::bad_alloc, in practice) has nowhere to go: each one that can meet one
// runs its body through withoutExceptions and answers its failure value instead.
#pragma once

namespace rt {

template <class Result, class Body>
Result withoutExceptions(Result failure, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace rt
