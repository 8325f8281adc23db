// The lease thread: lets go of a database file's shared lock once no
// statement has used it for a moment, so that a program gone quiet (waiting
// for the user, computing) never keeps another program's commit waiting.
// It wakes only while some store holds a shared lock nobody uses.
#pragma once

namespace rt::db {

class PageStore;

namespace LockLease {
// Puts a store on the list; the thread asks it to let go once its lease is over.
void watch(PageStore* store);
// Takes a store off the list; returns once the thread is no longer inside it.
void forget(PageStore* store);
}  // namespace LockLease

}  // namespace rt::db
