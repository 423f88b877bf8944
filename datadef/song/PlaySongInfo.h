#pragma once

// The song of a play list: favourite and upload marks, failure state, short
// explanation texts and the signatures of what was last played.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/Sign.h"

#include <string>
#include <vector>

class QZDATADEF_API CPlaySongInfo : public CSongInfoBase {
public:
    CPlaySongInfo();
    CPlaySongInfo(const CPlaySongInfo& other);
    const CPlaySongInfo& operator=(const CPlaySongInfo& other);
    // A play list never keeps a destroyed song as its playing item.
    ~CPlaySongInfo() override;
    using CSongInfoBase::operator=;

    CSongInfoBase* Clone() const override;
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) const override;

    bool IsUploading() const { return uploading != 0; }
    void SetUploading(bool b) { uploading = b ? 1 : 0; }
    int IsFailed() const { return failed; }
    // Clearing the failure also drops its text.
    void SetFailed(int f);
    std::string GetErrorString() const { return errorString; }
    void SetErrorString(std::string& s) { errorString = s; }
    int IsFavorite() const { return favorite; }
    void SetFavorite(int f) { favorite = f; }

    void GetSongExplains(std::vector<std::string>& out) const;
    // Empty texts are ignored.
    void InsertSongExplain(std::string& text);

    const Sign& GetLastPlaySongSign() const { return lastPlaySongSign; }
    void SetLastPlaySongSign(const Sign& s) { lastPlaySongSign = s; }
    const Sign& GetLastPlayMVSign() const { return lastPlayMVSign; }
    void SetLastPlayMVSign(const Sign& s) { lastPlayMVSign = s; }

    // 1 when the owning list is a play list whose playing item is this song.
    int IsPlaying();

private:
    friend struct QzSongXml::FlatReader;
    friend struct QzSongXml::FlatWriter;
    // ChildLoad's reading, from either form of element.
    template <class Element>
    void ReadOwnAttributes(const Element& node);
    // ChildSave's writing, into a node or as plain text.
    template <class Out>
    void WriteOwnAttributes(Out& out) const;
    void CopyOwn(const CPlaySongInfo& other);

    int uploading;
    int failed;
    std::string errorString;
    int favorite;
    std::vector<std::string> songExplains;
    Sign lastPlaySongSign;
    Sign lastPlayMVSign;
};
