// Thin XML operations over libxml2 for the fault-extension documents: parsing,
// attributes, element texts and walks over named children and descendants.
#pragma once

#include <libxml/tree.h>

#include <initializer_list>
#include <string>
#include <vector>

// The parsed document, or null when the file cannot be read, is not
// well-formed XML or refers to an external entity, which is never read (then
// *refusal, when given, names it). libxml2 prints nothing.
xmlDocPtr FeXml_parse_file(const char *file, std::string *refusal = nullptr);
void FeXml_free_doc(xmlDocPtr doc);

// Whether the element has the attribute.
bool FeXml_has_prop(xmlNodePtr element, const char *name);
// The attribute's value, or "" when absent.
std::string FeXml_get_prop(xmlNodePtr element, const char *name);
// The concatenated text of the element's children, entities substituted.
std::string FeXml_node_text(xmlNodePtr element);
// Whether the element is an element node named name.
bool FeXml_is(xmlNodePtr node, const char *name);

// The element children of node reached through the given chain of names
// ("fault_modes", "fault_mode": every fault_mode of every fault_modes child),
// in document order.
std::vector<xmlNodePtr> FeXml_path(xmlNodePtr node, std::initializer_list<const char *> names);
// The first element of FeXml_path, or null.
xmlNodePtr FeXml_first(xmlNodePtr node, std::initializer_list<const char *> names);
// Every element named name below node (node itself excluded), in document
// order.
std::vector<xmlNodePtr> FeXml_descendants(xmlNodePtr node, const char *name);
// Every element with one of the names below node, in document order.
std::vector<xmlNodePtr> FeXml_descendants(xmlNodePtr node,
                                          std::initializer_list<const char *> names);
// The element's line in the XML file.
int FeXml_line(xmlNodePtr element);
