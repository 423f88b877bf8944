#pragma once

// A list that hands out the text of its song file, as SaveToFile would
// write it, for targets that read such text back.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"

#include <string>

namespace qzfuzz {

class SongFileList : public CSongListBase {
public:
    std::string SongFileText() {
        QzLib::Xml::XmlNode doc("so");
        QzLib::Xml::iterator root(doc);
        SaveSongNode(root);
        return doc.ToString();
    }
};

}  // namespace qzfuzz
