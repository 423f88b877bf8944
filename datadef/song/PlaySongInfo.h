#pragma once

// The song of a play list: favourite and upload marks, failure state, short
// explanation texts and the signatures of what was last played.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/Sign.h"

#include <string>
#include <vector>

// The song of a play list (CPlayList). Threads and ownership as
// CSongInfoBase. The accessors below return what their setters stored, with no
// check unless said; every field is 0, "" or {0, 0} for a new song.
class QZDATADEF_API CPlaySongInfo : public CSongInfoBase {
public:
    // Construction and copying: the base part as CSongInfoBase copies it (no
    // list, marks or serial), then this kind's own fields; assigning a song to
    // itself does nothing. Assigning through a CSongInfoBase reference copies
    // the base part only.
    ///@{
    CPlaySongInfo();
    CPlaySongInfo(const CPlaySongInfo& other);
    const CPlaySongInfo& operator=(const CPlaySongInfo& other);
    ///@}
    // A play list never keeps a destroyed song as its playing item.
    ~CPlaySongInfo() override;
    using CSongInfoBase::operator=;

    // A new CPlaySongInfo copy of this song; the caller owns it.
    CSongInfoBase* Clone() const override;
    // This kind's attributes on the song's XML element (favourite, upload,
    // explanations, last-played signatures; the first five explanations are
    // saved).
    ///@{
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) const override;
    ///@}

    ///@{
    // The song is being uploaded.
    bool IsUploading() const { return uploading != 0; }
    void SetUploading(bool b) { uploading = b ? 1 : 0; }
    ///@}
    // Playing the song failed (flag).
    int IsFailed() const { return failed; }
    // Clearing the failure also drops its text.
    void SetFailed(int f);
    ///@{
    // The failure's text (GBK); the setter copies `s`.
    std::string GetErrorString() const;
    void SetErrorString(std::string& s);
    ///@}
    ///@{
    // The song is a favourite (flag).
    int IsFavorite() const { return favorite; }
    void SetFavorite(int f) { favorite = f; }
    ///@}

    // `out` is emptied, then receives a copy of every explanation text, in
    // the order inserted.
    void GetSongExplains(std::vector<std::string>& out) const;
    // Appends a copy of `text` to the explanation texts (no limit); empty
    // texts are ignored.
    void InsertSongExplain(std::string& text);

    ///@{
    // Signatures of the song and of the MV last played ({0, 0}: none); the
    // getters lend the song's own.
    const Sign& GetLastPlaySongSign() const { return lastPlaySongSign; }
    void SetLastPlaySongSign(const Sign& s) { lastPlaySongSign = s; }
    const Sign& GetLastPlayMVSign() const { return lastPlayMVSign; }
    void SetLastPlayMVSign(const Sign& s) { lastPlayMVSign = s; }
    ///@}

    // 1 when the owning list is a play list whose playing item is this song.
    int IsPlaying();

private:
    friend struct QzSongXml::FlatReader;
    friend struct QzSongXml::FlatWriter;
    // ChildLoad's reading, from either form of element. A plain-form element
    // is read after its base part (LoadFromFlat), which has taken the names
    // the two share, and only at the positions set in `unread` (as
    // FlatElement::FindAttrs takes them).
    template <class Element>
    void ReadOwnAttributes(const Element& node, uint64_t unread = ~uint64_t(0));
    // ChildSave's writing, into a node or as plain text.
    template <class Out>
    void WriteOwnAttributes(Out& out) const;
    void CopyOwn(const CPlaySongInfo& other);

    // The failure text and the explanations, which most songs lack, in a
    // record of their own made when the first is set.
    struct Texts;
    Texts& TextsToSet();

    int uploading;
    int failed;
    int favorite;
    Sign lastPlaySongSign;
    Sign lastPlayMVSign;
    Texts* texts;  // owned; null until a text is set
};
