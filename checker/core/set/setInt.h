#pragma once
// Internals of the set package.

class NodeSeq;

// The shared empty element sequence of the null set (made by the first
// package init).
NodeSeq *set_empty_list();
void set_make_empty_list();
void set_release_empty_list();
