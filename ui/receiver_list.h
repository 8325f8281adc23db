// Receiver lists: what a control keeps for each kind of notification it
// sends. A singly linked list of {next, receiver}; adding puts the receiver at
// the head with a reference, removing unlinks the first node that holds it and
// drops that reference.
#pragma once

#include <vector>

#include "object/object.h"

namespace rt {

struct ReceiverNode {
    ReceiverNode* next;
    ObjectInstance* receiver;
};

void addReceiver(ReceiverNode*& head, ObjectInstance* receiver);
void removeReceiver(ReceiverNode*& head, ObjectInstance* receiver);
// Drops every node and its reference.
void clearReceivers(ReceiverNode*& head);

// The receivers in list order, each held, so that a receiver may change the
// list while it is notified.
std::vector<ObjRef> receiversOf(const ReceiverNode* head);

}  // namespace rt
