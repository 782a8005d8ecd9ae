#pragma once
// What the DUP, BRI and DLM readers and the BRI and DUP writers share: the
// card numbers of the record formats and the dealer and vulnerability that
// follow from a board's number.

// "None", "NS", "EW", "All", by vulnerability index.
extern const char* const kVulnerabilityNames[4];

// The dealer of a board: North on board 1, then clockwise (0 North ... 3 West).
int DealerOfBoard(int number);
// The vulnerability index of a board in the 16-board cycle: board 1 None,
// 2 NS, 3 EW, 4 All, 5 NS, ...
int VulnerabilityOfBoard(int number);

// The record formats' number of a card (suit 0 spades ... 3 clubs, rank 0 two
// ... 12 ace): 1 the spade ace, 2 the spade king, ... 13 the spade two, then
// hearts 14-26, diamonds 27-39 and clubs 40-52.
int DupBriCardNumber(int suit, int rank);
