/*
 * Keeps the receivers of one notification kind, with each node owning one reference. lockObject
 * and unlockObject are paired across add, remove and clear, and receiversOf hands out a held
 * snapshot.
 */
#include "ui/receiver_list.h"

namespace rt {

// A null receiver is ignored. Duplicates each get a node and a reference, and removeReceiver drops
// them one at a time, newest first.
void addReceiver(ReceiverNode*& head, ObjectInstance* receiver) {
    if (!receiver) return;
    lockObject(receiver);
    head = new ReceiverNode{head, receiver};
}

void removeReceiver(ReceiverNode*& head, ObjectInstance* receiver) {
    // A receiver that is not in the list leaves it unchanged.
    for (ReceiverNode** link = &head; *link; link = &(*link)->next) {
        if ((*link)->receiver != receiver) continue;
        ReceiverNode* node = *link;
        *link = node->next;
        unlockObject(node->receiver);
        delete node;
        return;
    }
}

void clearReceivers(ReceiverNode*& head) {
    // Unlink first: dropping a receiver may run code that looks at the list.
    ReceiverNode* node = head;
    head = nullptr;
    while (node) {
        ReceiverNode* next = node->next;
        unlockObject(node->receiver);
        delete node;
        node = next;
    }
}

std::vector<ObjRef> receiversOf(const ReceiverNode* head) {
    std::vector<ObjRef> out;
    for (const ReceiverNode* n = head; n; n = n->next) out.push_back(ObjRef::borrow(n->receiver));
    return out;
}

}  // namespace rt
