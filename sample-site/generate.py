#!/usr/bin/env python3
"""Generates the sample site: GBK pages of made-up comics and animations, served on loopback.

Deterministic, standard library only. Writes sample-site/www/<port>/... (old files there
are removed first) and checks, with the very markers and patterns the program cuts by,
that every page yields what sample-site/README.md promises. `--check` regenerates into a
temporary folder and compares with the committed tree instead of writing.

Sites and ports (all 127.0.0.1):
  18401 comic site       18402 comic search    18403 animation site   18404 comic mirror
  18405 image host       18406 video player    18407 announcement and forum
"""

import filecmp
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'tools', 'assets'))
import imaging as im  # noqa: E402

HOST = 'http://127.0.0.1'
COMIC, SEARCH, ANIME, MIRROR, IMAGES, PLAYER, FORUM = 18401, 18402, 18403, 18404, 18405, 18406, 18407
COMIC_ROOT = '%s:%d' % (HOST, COMIC)
ANIME_ROOT = '%s:%d' % (HOST, ANIME)
IMAGE_PREFIX = '%s:%d/pic/' % (HOST, IMAGES)   # what the start-up window learns from the mirror
LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
DQ = '"'


def keyhex(keyword):
    """File-name form of a search keyword: its GBK bytes in lower-case hex."""
    return keyword.encode('gbk').hex()


# ----------------------------------------------------------------------------------------
# Catalogue of comics (all titles invented).

COMIC_LETTER_COUNTS = {'A': 27, 'B': 12, 'C': 13, 'D': 24, 'E': 25, 'F': 6, 'G': 3, 'H': 1, 'J': 4,
                       'M': 70}
FIRST_CHARS = {
    'A': '阿安暗傲', 'B': '白冰北碧百', 'C': '长赤苍城沉', 'D': '大东地冬断',
    'E': '恶二娥', 'F': '风飞浮枫凤', 'G': '孤光古归', 'H': '黑火花海寒',
    'J': '金静镜', 'K': '空口', 'L': '蓝绿落', 'M': '梦明迷', 'N': '南暖', 'Q': '青秋晴',
    'S': '死深霜', 'T': '铁听', 'X': '雪星小', 'Y': '月夜银', 'Z': '紫追竹',
}
MIDDLES = '夜月星云雪雷影梦灯羽心泉风铃湖岛'
SUFFIXES = ['物语', '传说', '少年', '日记', '奇谭', '外传', '纪元', '战记', '学园', '笔记', '图鉴', '旅人']
ZHI_SUFFIXES = ['之旅', '之歌', '之门', '之书', '之国']

COMIC_PAGE_SIZE = 24          # items on one letter page of the comic site
SEARCH_PAGE_SIZE = 20         # results on one page of the comic search
# Keyword -> which comics it finds (by catalogue index); the titles are built to match.
COMIC_KEYWORDS = {}


class Comic:
    pass


def build_comics():
    comics = []
    for letter in LETTERS:
        for k in range(COMIC_LETTER_COUNTS.get(letter, 0)):
            c = Comic()
            c.letter = letter
            c.index = len(comics)
            c.first = FIRST_CHARS[letter][k % len(FIRST_CHARS[letter])]
            comics.append(c)
    n = len(comics)
    dragon = set(range(0, n, 7))                   # 16 ... trimmed to 15 below
    dragon = set(sorted(dragon)[:15])
    sword = set(i for i in range(n) if i % 4 == 1 and i not in dragon)
    sword = set(sorted(sword)[:25])
    sky = set(i for i in range(n) if i % 9 == 4 and i not in dragon | sword)
    sky = set(sorted(sky)[:5])
    zhi = set(i for i in range(n) if i % 5 in (0, 3))
    zhi = set(sorted(zhi)[:45])
    used = set()
    for c in comics:
        i = c.index
        if i in dragon:
            middle = '龙'
        elif i in sword:
            middle = '剑'
        elif i in sky:
            middle = '天'
        else:
            middle = MIDDLES[(i * 5) % len(MIDDLES)]
        pool = ZHI_SUFFIXES if i in zhi else SUFFIXES
        j = i
        while True:
            title = c.first + middle + pool[j % len(pool)]
            if title not in used:
                break
            j += 1
        used.add(title)
        c.title = title
        c.id = str(1001 + i)
        c.author = '作者' + '甲乙丙丁戊己庚辛'[i % 8]
        c.cover = '%s/covers/%s.jpg' % (COMIC_ROOT, c.id)
        c.cover_kind = 'own'
        c.cover_spaces = False
        c.no_title_attr = False
        month, day = 1 + i % 12, 1 + (i * 7) % 28
        c.date = '2024/%d/%d %02d:%02d:%02d' % (month, day, 8 + i % 12, (i * 13) % 60, (i * 29) % 60)
        count = 1 + i % 3
        c.volumes = list(range(count, 0, -1))
        c.page_lists = {}
    # Title-based search keywords (the search site matches titles, "tian" by pinyin).
    for kw, members in (('龙', dragon), ('剑', sword), ('之', zhi), ('tian', sky)):
        found = [c.index for c in comics if (('天' if kw == 'tian' else kw) in c.title)]
        assert found == sorted(members), (kw, len(found), len(members))
        COMIC_KEYWORDS[kw] = found
    # Edge cases.
    by = {c.index: c for c in comics}
    b0 = [c for c in comics if c.letter == 'B']
    b0[0].id = '9917'          # already begins with 99: the detail path stays as it is
    b0[1].id = '9'             # one byte: gains the 99 prefix, detail at /comic/999/
    for c in comics:
        c.cover = '%s/covers/%s.jpg' % (COMIC_ROOT, c.id)
    by[1].cover_spaces = True                  # letter-listing capture with extra spaces
    by[2].cover_kind = 'placeholder'           # exactly the site's "no cover" picture
    by[3].cover_kind = 'near-placeholder'      # same length, one byte different
    by[4].cover_kind = 'missing'               # 404
    by[30].cover_kind = 'placeholder'
    by[0].volumes = [3, 2, 1]
    by[6].volumes = [12, 11, 10]
    by[7].volumes = [120]
    by[8].volumes = [4]                        # holds the refused picture
    by[9].volumes = [5, 1]                     # volume 5 has an empty page list
    by[10].volumes = []                        # no volumes at all
    by[11].date = '2023/11/25 23:59:01'
    f0 = [c for c in comics if c.letter == 'F'][0]
    f0.date = '未知'                            # a date without three "/" pieces
    [c for c in comics if c.letter == 'J'][2].no_title_attr = True
    # The five recommended titles of the start-up window open fixed paths of the site; they
    # are in no listing. The program shows its own titles for them; the pages carry ours.
    for k, (cid, vols) in enumerate(HOT_COMICS):
        c = Comic()
        c.letter = None
        c.index = len(comics)
        c.id = cid
        c.title = '热门推荐' + '甲乙丙丁戊'[k]
        c.author = '作者' + '甲乙丙丁戊'[k]
        c.cover = '%s/covers/%s.jpg' % (COMIC_ROOT, c.id)
        c.cover_kind = 'own'
        c.cover_spaces = False
        c.no_title_attr = False
        c.date = '2024/6/%d 10:00:00' % (k + 1)
        c.volumes = vols
        c.page_lists = {}
        comics.append(c)
    for c in comics:
        for v in c.volumes:
            c.page_lists[v] = PAGE_LISTS.get(v, ['p001.jpg', 'p002.jpg', 'p003.jpg'])
    return comics


# Comic ids and volumes behind the recommended titles' comic buttons (/comic/<id>/).
HOT_COMICS = [('168', [25, 24]), ('252', [3, 2, 1]), ('170', [2, 1]), ('2779', [1]), ('368', [12, 11])]
# Animation paths behind their animation buttons; the second is the title "死神".
HOT_ANIME = ['679', '583', '258', '1341', '417']


# Page names per volume number; pictures live on the image host under pic/dm<NN>/.
PAGE_LISTS = {
    1: ['p001.jpg', 'p002.jpg', 'p003.jpg'],
    2: ['p%03d.jpg' % k for k in range(1, 9)],
    3: ['p%03d.jpg' % k for k in range(1, 6)],
    4: ['p001.jpg', 'refused.jpg', 'nearly.jpg', 'p004.jpg'],
    5: [],
}


def volume_number(v):
    """The reader's form: the digits of the link's tail, one digit padded to two."""
    s = str(v)
    return '0' + s if len(s) == 1 else s


# ----------------------------------------------------------------------------------------
# Catalogue of animations.

ANIME_LETTER_COUNTS = {'A': 40, 'B': 5, 'C': 12, 'D': 16, 'E': 1, 'S': 1}
ANIME_PAGE_SIZE = 15
ANIME_SEARCH_PAGE_SIZE = 10
ANIME_MIDDLES = '光海猫风雪星月花梦火云'
ANIME_SUFFIXES = ['战队', '少女', '物语', '大冒险', '小镇', '侦探', '学院', '旅团', '乐园', '骑士']
ANIME_KEYWORDS = {}
EPISODE_NAMES = ['出发', '相遇', '秘密', '风暴', '约定', '归来', '决战', '新的早晨', '远方', '重逢']


class Anime:
    pass


def build_animations():
    items = []
    for letter in LETTERS:
        for k in range(ANIME_LETTER_COUNTS.get(letter, 0)):
            a = Anime()
            a.letter = letter
            a.index = len(items)
            a.first = FIRST_CHARS[letter][(k + 1) % len(FIRST_CHARS[letter])]
            items.append(a)
    n = len(items)
    dragon = set(sorted(i for i in range(n) if i % 3 == 0)[:25])
    cat = set(sorted(i for i in range(n) if i % 3 == 1)[:4])
    used = set()
    for a in items:
        i = a.index
        middle = '龙' if i in dragon else ('猫' if i in cat else ANIME_MIDDLES[(i * 3) % len(ANIME_MIDDLES)].replace('猫', '雨'))
        j = i
        while True:
            title = a.first + middle + ANIME_SUFFIXES[j % len(ANIME_SUFFIXES)]
            if title not in used:
                break
            j += 1
        used.add(title)
        a.title = title
        a.id = str(2001 + i)
        a.link = '/dh/%s/' % a.id
        a.cover = '%s/pic/%s.jpg' % (ANIME_ROOT, a.id)
        a.cover_kind = 'own'
        a.updated = '2024-%02d-%02d %02d:30' % (1 + i % 12, 1 + (i * 3) % 28, 9 + i % 12)
        count = 3 + i % 5
        # Newest first; names "N.name" are listed as "name".
        a.episodes = [(str(k), '%d.%s' % (k, EPISODE_NAMES[(k - 1) % len(EPISODE_NAMES)]))
                      for k in range(count, 0, -1)]
    for kw, members in (('龙', dragon), ('猫', cat)):
        found = [a.index for a in items if kw in a.title]
        assert found == sorted(members), (kw, found, members)
        ANIME_KEYWORDS[kw] = found
    s = [a for a in items if a.letter == 'S'][0]
    s.title = '死神'
    # Five films and specials come first on this title's page; its latest episode is the
    # sixth entry kept (and a name with two dots, which is skipped, sits before it).
    s.episodes = ([('m%d' % k, '剧场版%s' % '一二三四五'[k - 1]) for k in range(1, 6)]
                  + [('sp', '1.5.总集篇')]
                  + [(str(k), '%d.%s' % (k, EPISODE_NAMES[(k - 1) % len(EPISODE_NAMES)]))
                     for k in range(8, 0, -1)])
    first = items[0]
    # Names without a dot, with one dot and with two dots, in one list.
    first.episodes = [('3', '3.秘密'), ('sp1', '特别篇'), ('2x', '2.5.回顾.上'), ('2', '2.相遇'),
                      ('1', '1.出发')]
    items[1].cover_kind = 'not-a-picture'
    items[2].episodes = []                     # a title page with no episodes
    for k, hid in enumerate(HOT_ANIME):
        a = Anime()
        a.letter = None
        a.index = len(items)
        a.title = '热门动画' + '甲乙丙丁戊'[k]
        a.id = 'h' + hid
        a.link = '/donghua/%s/' % hid
        a.cover = '%s/pic/h%s.jpg' % (ANIME_ROOT, hid)
        a.cover_kind = 'own'
        a.updated = '2024-06-%02d 19:30' % (k + 1)
        a.episodes = [(str(n), '%d.%s' % (n, EPISODE_NAMES[(n - 1) % len(EPISODE_NAMES)]))
                      for n in range(6 + k, 0, -1)]
        if hid == '583':
            a.episodes = list(s.episodes)
        items.append(a)
    return items


# ----------------------------------------------------------------------------------------
# Writing


class Site:
    def __init__(self, out):
        self.out = out
        self.files = {}

    def put(self, port, path, data):
        if isinstance(data, str):
            data = data.encode('gbk')
        rel = os.path.join(str(port), *[p for p in path.split('/') if p])
        if path.endswith('/'):
            rel = os.path.join(rel, 'index.html' if port == ANIME else 'index.htm')
        assert rel not in self.files, rel
        self.files[rel] = data

    def text(self, port, path):
        rel = os.path.join(str(port), *[p for p in path.split('/') if p])
        if path.endswith('/'):
            rel = os.path.join(rel, 'index.html' if port == ANIME else 'index.htm')
        return self.files[rel].decode('gbk')

    def write(self):
        for rel, data in sorted(self.files.items()):
            path = os.path.join(self.out, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data)


HEAD = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">\n<html>\n<head>\n'
        '<meta http-equiv="Content-Type" content="text/html; charset=gb2312">\n<title>%s</title>\n'
        '</head>\n<body>\n')
TAIL = '<div class="foot">本站内容均为示例，作品与人物纯属虚构。</div>\n</body>\n</html>\n'


def page(title, body):
    return HEAD % title + body + TAIL


def letter_nav(prefix, suffix):
    return ('<div class="nav">' + ' '.join('<a href="%s%s%s">%s</a>' % (prefix, L, suffix, L) for L in LETTERS)
            + '</div>\n')


# ---- comic site -------------------------------------------------------------------------

def comic_letter_pages(site, comics):
    for L in LETTERS:
        items = [c for c in comics if c.letter == L]
        pages = max(1, (len(items) + COMIC_PAGE_SIZE - 1) // COMIC_PAGE_SIZE)
        for p in range(1, pages + 1):
            chunk = items[(p - 1) * COMIC_PAGE_SIZE:p * COMIC_PAGE_SIZE]
            lis = []
            for c in chunk:
                src = ('   %s   ' if c.cover_spaces else ' %s ') % c.cover
                title_attr = '' if c.no_title_attr else ' title="%s"' % c.title
                lis.append('<li><a href="/comic/%s/"><img src=%salt="%s" width=88 height=104 /></a>'
                           '<h3><a href="/comic/%s/"%s>%s</a></h3>'
                           '<p>提示：更新至第%d卷</p></li>'
                           % (c.id, src, c.title, c.id, title_attr, c.title, c.volumes[0] if c.volumes else 0))
            links = ' '.join('<a href="/ComicABC/%s/%d.htm">%d</a>' % (L, k, k) for k in range(1, pages + 1))
            body = (letter_nav('/ComicABC/', '/1.htm')
                    + '<div id="content">\n<h2>字母 %s 开头的漫画</h2>\n' % L
                    + '<div class="pages">共有%d页 %s</div>\n' % (pages, links)
                    + '<ul id="summary">\n' + '\n'.join(lis) + ('\n' if lis else '')
                    + '</ul> </div>\n')
            site.put(COMIC, '/ComicABC/%s/%d.htm' % (L, p), page('漫画索引 %s 第%d页' % (L, p), body))


TODAY = [0, 2, 5, 27, 28, 40, 52, 60, 64, 77, 88, 97, 100, 104]   # 14 comics updated today


def comic_front_page(site, comics):
    items = []
    for i in TODAY:
        c = comics[i]
        items.append('<div id="in11"><a href="/comic/%s/"><img src="%s" width=88 height=104 border=0></a>'
                     '<br><a href="/comic/%s/" class="link01">%s</a></div>' % (c.id, c.cover, c.id, c.title))
    body = (letter_nav('/ComicABC/', '/1.htm')
            + '<div class="today">\n<h2>今天更新</h2>\n' + '\n'.join(items) + '\n</div>\n'
            + '<div id=book_03>\n<h2>热门推荐</h2>\n<p>示例漫画站</p>\n</div>\n')
    site.put(COMIC, '/', page('示例漫画站', body))


def comic_detail_path(c):
    return '/comic/%s/' % (c.id if c.id.startswith('99') else '99' + c.id)


def comic_detail_pages(site, comics):
    for c in comics:
        base = comic_detail_path(c)
        vols = ''.join('<li><a href=/%svol-%d/ target=_blank>%s 第%d卷</a></li>\n'
                       % (base[1:], v, c.title, v) for v in c.volumes)
        body = ('<div class="info">\n<table><tr><td align="center" ><img src="%s" width=165 height=225></td>\n'
                '<td><h1>%s</h1><p>作者：%s</p><p><font color=red>更新时间：%s</font></p></td></tr></table>\n'
                '</div>\n<div class="vol">\n<ul class="list">\n%s</ul>\n</div>\n'
                % (c.cover, c.title, c.author, c.date, vols))
        site.put(COMIC, base, page(c.title + ' 漫画', body))
        for v in c.volumes:
            names = c.page_lists[v]
            first = names[0] if names else ''
            body = ('<script type="text/javascript">var PicListUrl = "%s";var PicCount = %d;</script>\n'
                    '<h1>%s 第%d卷</h1>\n<div class="pic"><img id=ComicPic1 name=ComicPic1 src="%sdm%s/%s"></div>\n'
                    % ('|'.join(names), len(names), c.title, v, IMAGE_PREFIX, volume_number(v), first))
            site.put(COMIC, '%svol-%d/' % (base, v), page('%s 第%d卷' % (c.title, v), body))


def comic_cover_picture(c):
    hue = (int(c.id) * 47) % 360
    w, h = 88, 120
    top = hsv(hue, 0.45, 0.95)
    bottom = hsv(hue, 0.75, 0.55)
    cv = im.Canvas(w, h)
    cv.shade(lambda x, y: im.mix(top, bottom, y / (h - 1.0)))
    cv.round_rect(8, 30, 72, 50, 8, (255, 255, 255), 0.85)
    cv.text_centred(48, c.id[-4:], 3 if len(c.id) >= 3 else 4, bottom)
    cv.text_centred(96, 'COMIC', 1, (255, 255, 255))
    return im.jpeg_encode(w, h, cv.rgb_bytes(), 60)


def hsv(hdeg, s, v):
    import colorsys
    r, g, b = colorsys.hsv_to_rgb(hdeg / 360.0, s, v)
    return (r * 255, g * 255, b * 255)


def comic_covers(site, comics, placeholder):
    for c in comics:
        if c.cover_kind == 'missing':
            continue
        if c.cover_kind == 'placeholder':
            data = placeholder
        elif c.cover_kind == 'near-placeholder':
            data = one_byte_off(placeholder)
        else:
            data = comic_cover_picture(c)
        site.put(COMIC, '/covers/%s.jpg' % c.id, data)


def one_byte_off(gif):
    """The same picture with one byte of its comment text changed: still a valid GIF."""
    at = gif.index(b'\x21\xFE') + 4
    data = bytearray(gif)
    data[at] = data[at] ^ 0x20 if data[at] != 0x20 else ord('_')
    return bytes(data)


# ---- comic search -----------------------------------------------------------------------

def search_result(c):
    return ("<div><a target='_blank' href='%s/comic/%s'><img src='%s'style=\"border:0\" width=88 height=104></a>"
            "<br><a target='_blank' href='%s/comic/%s'>%s</a><br>更新至第%d卷</div>"
            % (COMIC_ROOT, c.id, c.cover, COMIC_ROOT, c.id, c.title, c.volumes[0] if c.volumes else 0))


def search_page(keyword, count, pages, results):
    body = ('<form action="/index.aspx" method="get"><input name="key" value=""><input type="submit" value="搜索"></form>\n'
            '<div class="sTitle">搜索结果：共找到 <span id="labDataCount">%d</span> 部漫画，'
            '共 <span id="labPageCount">%d</span> 页</div>\n'
            '<div class="dSHtm">%s</div></div>\n' % (count, pages, '\n'.join(results)))
    return page('漫画搜索', body)


def comic_search_pages(site, comics):
    for kw, found in COMIC_KEYWORDS.items():
        pages = (len(found) + SEARCH_PAGE_SIZE - 1) // SEARCH_PAGE_SIZE
        for p in range(1, pages + 1):
            chunk = found[(p - 1) * SEARCH_PAGE_SIZE:p * SEARCH_PAGE_SIZE]
            site.put(SEARCH, '/search/%s/%d.htm' % (keyhex(kw), p),
                     search_page(kw, len(found), pages, [search_result(comics[i]) for i in chunk]))
    site.put(SEARCH, '/search/none.htm', search_page('', 0, 0, []))
    site.put(SEARCH, '/', page('漫画搜索', '<p>请输入漫画名称搜索。</p>\n'))


# ---- comic mirror and image host --------------------------------------------------------

def mirror_pages(site):
    body = ('<h1>镜像 第25卷</h1>\n<div class="pic"><img id=ComicPic1 name=ComicPic1 src="%sdm25/p001.jpg" border=0></div>\n'
            % IMAGE_PREFIX)
    site.put(MIRROR, '/manhua/168/25.htm', page('示例镜像站', body))
    site.put(MIRROR, '/', page('示例镜像站', '<p>镜像站</p>\n'))


def page_picture(vol, k):
    w, h = 240, 320
    hue = (vol * 67) % 360
    paper, ink, tint = (250, 248, 240), (40, 40, 48), hsv(hue, 0.35, 0.9)
    cv = im.Canvas(w, h, paper)
    for (x, y, ww, hh) in ((10, 10, 220, 120), (10, 140, 105, 120), (125, 140, 105, 120)):
        cv.rect(x, y, ww, hh, ink)
        cv.rect(x + 3, y + 3, ww - 6, hh - 6, tint)
    cv.disc(40 + (k * 23) % 160, 100, 14, (255, 255, 255))
    cv.text_centred(40, 'VOL %s' % volume_number(vol), 3, ink)
    cv.text_centred(180, 'PAGE', 2, ink, cx=67)
    cv.text_centred(204, str(k), 4, ink, cx=67)
    cv.text_centred(282, 'SAMPLE COMIC', 2, ink)
    return im.jpeg_encode(w, h, cv.rgb_bytes(), 50)


def image_host(site, comics, refusal):
    wanted = {25: {'p001.jpg'}}
    for c in comics:
        for v in c.volumes:
            wanted.setdefault(v, set()).update(c.page_lists[v])
    for v, names in sorted(wanted.items()):
        for name in sorted(names):
            if name == 'refused.jpg':
                data = refusal
            elif name == 'nearly.jpg':
                data = one_byte_off(refusal)
            else:
                data = page_picture(v, int(name[1:4]))
            site.put(IMAGES, '/pic/dm%s/%s' % (volume_number(v), name), data)
    site.put(IMAGES, '/', page('示例图床', '<p>图片服务器</p>\n'))


# ---- animation site ---------------------------------------------------------------------

def anime_pager(prefix, suffix, p, pages):
    parts = ['<a href="%s1%s">首页</a>' % (prefix, suffix)]
    if p > 1:
        parts.append('<a href="%s%d%s">上一页</a>' % (prefix, p - 1, suffix))
    if p < pages:
        parts.append('<a href="%s%d%s">下一页</a><a href="%s%d%s">尾页</a>' % (prefix, p + 1, suffix, prefix, pages, suffix))
    return '<div class="pages">' + ''.join(parts) + '</div>\n'


def anime_letter_pages(site, items):
    for L in LETTERS:
        chosen = [a for a in items if a.letter == L]
        pages = max(1, (len(chosen) + ANIME_PAGE_SIZE - 1) // ANIME_PAGE_SIZE)
        for p in range(1, pages + 1):
            chunk = chosen[(p - 1) * ANIME_PAGE_SIZE:p * ANIME_PAGE_SIZE]
            dls = ['<dl><dt><a href="%s" title="%s" target="_blank"><img src="%s" alt="%s"></a></dt>'
                   '<dd>更新至第%d集</dd></dl>' % (a.link, a.title, a.cover, a.title, len(a.episodes))
                   for a in chunk]
            body = (letter_nav('/donghua/', '/1.html')
                    + '<div class="list">\n<h2><a href="/donghua/%s/1.html">首字母%s动画列表</a></h2>\n' % (L, L)
                    + '\n'.join(dls) + '\n</div>\n<div id="list_border">\n'
                    + anime_pager('/donghua/%s/' % L, '.html', p, pages) + '</div>\n')
            site.put(ANIME, '/donghua/%s/%d.html' % (L, p), page('首字母%s动画 第%d页' % (L, p), body))


def strong(title, kw):
    return title.replace(kw, '<strong>%s</strong>' % kw)


def anime_search_pages(site, items):
    for kw, found in ANIME_KEYWORDS.items():
        results = [(items[i], strong(items[i].title, kw)) for i in found]
        if kw == '猫':
            # A result whose highlighted title is nothing but the two markers.
            results.append((items[3], '<strong></strong>'))
        pages = (len(results) + ANIME_SEARCH_PAGE_SIZE - 1) // ANIME_SEARCH_PAGE_SIZE
        for p in range(1, pages + 1):
            chunk = results[(p - 1) * ANIME_SEARCH_PAGE_SIZE:p * ANIME_SEARCH_PAGE_SIZE]
            lis = ['<li><a href="%s"><img src="%s"></a><p><em><a href="%s" title="%s" target="_blank">%s</a></em></p></li>'
                   % (a.link, a.cover, a.link, t, t) for a, t in chunk]
            body = ('<div class="so">\n<h2>动画搜索结果</h2>\n<ul>\n' + '\n'.join(lis) + '\n</ul>\n'
                    + anime_pager('/so/', '/%s/' % kw, p, pages)
                    + '</div>\n<div class="so">\n<h2>漫画搜索结果</h2>\n<p>没有找到相关漫画。</p>\n</div>\n')
            site.put(ANIME, '/so/%d/%s/' % (p, keyhex(kw)), page('搜索 %s' % kw, body))
    site.put(ANIME, '/so/none.html', page('搜索', '<div class="so">\n<h2>动画搜索结果</h2>\n<ul>\n</ul>\n'
                                          '</div>\n<div class="so">\n<h2>漫画搜索结果</h2>\n</div>\n'))


ANIME_LATEST = [0, 1, 4, 9, 14, 20, 33, 40, 41, 46, 50, 55, 58, 60]   # 14 titles


def anime_front_page(site, items):
    ps = ['<li><p><em><a href="%s" title="%s"><img src="%s" width=120 height=160></a></em></p>'
          '<p>%s</p></li>' % (items[i].link, items[i].title, items[i].cover, items[i].title)
          for i in ANIME_LATEST]
    body = (letter_nav('/donghua/', '/1.html')
            + '<div class="latest">\n<h2>最近更新动画片</h2>\n<ul>\n' + '\n'.join(ps) + '\n</ul>\n</div>\n'
            + '<div id="home_ar">\n<h2>排行榜</h2>\n</div>\n')
    site.put(ANIME, '/', page('示例动画站', body))


def video_id(a, key):
    return 'FW%sE%s' % (a.id, key)


def anime_title_pages(site, items):
    for a in items:
        links = ' '.join('<a href="%s%s.html">%s</a>' % (a.link, key, name) for key, name in a.episodes)
        body = ('<div class="intro"><dl><dt><img src="%s" alt="%s"></dt><dd><h1>%s</h1>'
                '<h4>更新时间：%s</h4></dd></dl></div>\n'
                '<div id="info_d"><p>%s</p></div>\n<script type="text/javascript">var vid = "%s";</script>\n'
                % (a.cover, a.title, a.title, a.updated, links, a.id))
        site.put(ANIME, a.link, page(a.title + ' 动画', body))
        for key, name in a.episodes:
            body = ('<h1>%s %s</h1>\n<div id="player"><script type="text/javascript">player(\'%s\',\'616\',\'472\');</script></div>\n'
                    % (a.title, name, video_id(a, key)))
            site.put(ANIME, '%s%s.html' % (a.link, key), page('%s %s' % (a.title, name), body))


def anime_cover_picture(a):
    hue = (int(a.id.lstrip('h')) * 71) % 360
    w, h = 96, 128
    cv = im.Canvas(w, h)
    top, bottom = hsv(hue, 0.3, 1.0), hsv((hue + 40) % 360, 0.8, 0.6)
    cv.shade(lambda x, y: im.mix(top, bottom, (x + y) / (w + h - 2.0)))
    cv.disc(48, 52, 26, (255, 255, 255), 0.8)
    cv.text_centred(46, a.id.upper(), 2, bottom)
    cv.text_centred(104, 'ANIME', 1, (255, 255, 255))
    return im.jpeg_encode(w, h, cv.rgb_bytes(), 60)


def anime_covers(site, items):
    for a in items:
        if a.cover_kind == 'not-a-picture':
            data = page('404', '<p>图片不存在</p>\n')
        else:
            data = anime_cover_picture(a)
        site.put(ANIME, '/pic/%s.jpg' % a.id, data)


# ---- player and forum -------------------------------------------------------------------

def player_and_forum(site):
    site.put(PLAYER, '/', page('示例视频站', '<p>视频播放器</p>\n'))
    site.put(FORUM, '/', page('Fablewick 论坛', '<h1>Fablewick 官方论坛</h1>\n<p><a href="/bbs.php">进入论坛</a></p>\n'))
    site.put(FORUM, '/bbs.php', page('Fablewick 论坛', '<h1>论坛首页</h1>\n<ul>\n<li>使用问题</li>\n<li>意见反馈</li>\n</ul>\n'))


# ----------------------------------------------------------------------------------------
# Self-check: cut every page the way the program does (bytes, 1-based positions, the same
# rules for missing markers) and compare with the catalogue.

def g(text):
    return text.encode('gbk')


def find(text, what, start=1):
    """FindText: 1-based position of what at or after start, or -1."""
    i = text.find(what, max(1, start) - 1)
    return i + 1 if i >= 0 else -1


def mid(text, start, count):
    start = max(1, start)
    return text[start - 1:start - 1 + count] if count >= 1 else b''


def between(text, start, end, at=0):
    """TextBetween: a missing start marker cuts from (its length - 1)."""
    p = find(text, start, at)
    s = p + len(start)
    rest = mid(text, s, len(text))
    e = find(rest, end)
    return mid(rest, 1, e - 1)


def number(text):
    """TextToNumber: the leading decimal number, 0 when there is none."""
    m = re.match(rb'[ \t]*([+-]?(\d+\.?\d*|\.\d+))', text)
    assert not re.match(rb'[ \t]*[+-]?(inf|nan|0x)', text, re.I), text[:20]
    return float(m.group(1)) if m else 0.0


def groups(pattern, text):
    return [m.group(1) for m in re.finditer(g(pattern), text)]


def check(site, comics, items, placeholder):
    def pg(port, path):
        rel = os.path.join(str(port), *[p for p in path.split('/') if p])
        if path.endswith('/'):
            rel = os.path.join(rel, 'index.html' if port == ANIME else 'index.htm')
        return site.files[rel]

    dq = g(DQ)
    # Comic letter listings: the page count, the item count and the three match lists.
    for L in LETTERS:
        expect = [c for c in comics if c.letter == L]
        first = pg(COMIC, '/ComicABC/%s/1.htm' % L)
        pages_text = between(between(first, b'<div id=' + dq + b'content' + dq + b'>', b'</ul> </div>'), g('共有'), g('页'))
        pages = int(number(pages_text))
        last = pg(COMIC, '/ComicABC/%s/%s.htm' % (L, pages_text.decode()))
        count, p = 0, 1
        while True:
            p = find(last, g('提示'), p + 4)
            if p == -1:
                break
            count += 1
        assert (pages - 1) * 24 + count == len(expect), L
        seen = []
        for n in range(1, pages + 1):
            sec = between(pg(COMIC, '/ComicABC/%s/%d.htm' % (L, n)), b'id=' + dq + b'summary' + dq + b'>', b'</ul> </div>')
            links = groups(r'<h3><a href="(.*?)"', sec)
            covers = [x.strip(b' ') for x in groups(r'<img src=(.*?)alt', sec)]
            titles = groups(r'</a><h3><a href=[\s\S]+?title="(.*?)">', sec)
            if any(c.no_title_attr for c in expect):
                # One item lacks its title attribute: one title match fewer, the later ones shifted.
                assert len(links) == len(covers) == len(titles) + 1, L
                assert titles == [g(c.title) for c in expect if not c.no_title_attr], L
                continue
            assert len(links) == len(covers) == len(titles)
            seen += list(zip(links, covers, titles))
        if any(c.no_title_attr for c in expect):
            continue
        assert seen == [(g('/comic/%s/' % c.id), g(c.cover), g(c.title)) for c in expect], L
    # Front page.
    sec = between(pg(COMIC, '/'), g('今天更新'), b'id=book_03>')
    got = list(zip(groups(r'<div id="in11"><a href="(.*?)"', sec), groups(r'src="(.*?)"', sec),
                   groups(r'link01">(.*?)</a>', sec)))
    assert got == [(g('/comic/%s/' % comics[i].id), g(comics[i].cover), g(comics[i].title)) for i in TODAY]
    # Search.
    for kw, found in list(COMIC_KEYWORDS.items()) + [(None, [])]:
        seen = []
        n = 1
        while True:
            text = pg(SEARCH, '/search/%s/%d.htm' % (keyhex(kw), n) if kw else '/search/none.htm')
            assert between(text, b'<span id=' + dq + b'labDataCount' + dq + b'>', b'</span>') == g(str(len(found)))
            pages = int(number(between(text, b'id=' + dq + b'labPageCount' + dq + b'>', b'</span>')))
            sec = between(text, b'<div class=' + dq + b'dSHtm' + dq + b'>', b'</div></div>')
            links = groups(r"<div><a target='_blank' href='[\s\S]+?comic/(.*?)'><img", sec)
            covers = groups(r"src='(.*?)'style", sec)
            titles = groups(r"></a><br><a target='_blank'[\s\S]+?'>(.*?)</a><br>", sec)
            assert len(links) == len(covers) == len(titles)
            seen += list(zip([b'/comic/' + x + b'/' for x in links], covers, titles))
            if n >= pages:
                break
            n += 1
        assert seen == [(g('/comic/%s/' % comics[i].id), g(comics[i].cover), g(comics[i].title)) for i in found], kw
    # Detail and volume pages.
    for c in comics:
        text = pg(COMIC, comic_detail_path(c))
        assert between(text, b'align=' + dq + b'center' + dq + b' ><img src=' + dq, dq) == g(c.cover)
        date = between(text, g('更新时间：'), b'</font>').split(b' ')[0].split(b'/')
        assert len(date) == (1 if c.date == '未知' else 3), c.id
        block = between(text, b'<div class=' + dq + b'vol' + dq + b'>', b'</ul>')
        positions = []
        p = 1
        while True:
            q = find(block, b'<li><a', p + 6)
            if q == -1:
                break
            positions.append(q)
            p = q
        links = [between(block, b'href=/', b' target=', r) for r in positions]
        titles = [between(block, b'_blank>', b'</a>', r) for r in positions]
        assert titles == [g('%s 第%d卷' % (c.title, v)) for v in c.volumes], c.id
        for link, v in zip(links, c.volumes):
            digits = b''.join(re.findall(b'[0-9]', link[-5:]))
            assert ((b'0' + digits) if len(digits) == 1 else digits) == g(volume_number(v)), link
            vol = pg(COMIC, '/' + link.decode())
            names = between(vol, b'PicListUrl = ' + dq, dq + b';')
            assert (names.split(b'|') if names else []) == [g(x) for x in c.page_lists[v]], (c.id, v)
            for name in c.page_lists[v]:
                assert os.path.join(str(IMAGES), 'pic', 'dm' + volume_number(v), name) in site.files
    # Mirror probe: the start-up window's cut gives the image host prefix.
    probe = pg(MIRROR, '/manhua/168/25.htm')
    assert between(probe, b'id=ComicPic1 name=ComicPic1 src=' + dq, b'dm') == g(IMAGE_PREFIX)
    # Animation letter listings: the pager's last page (0 without a next-page link).
    for L in LETTERS:
        expect = [a for a in items if a.letter == L]
        pages = max(1, (len(expect) + ANIME_PAGE_SIZE - 1) // ANIME_PAGE_SIZE)
        text = pg(ANIME, '/donghua/%s/1.html' % L)
        n = number(between(text, g('下一页</a><a href=') + dq + g('/donghua/' + L + '/'), b'.html', 1))
        assert n == (pages if pages > 1 else 0), (L, n)
        seen = []
        for k in range(1, pages + 1):
            sec = between(pg(ANIME, '/donghua/%s/%d.html' % (L, k)), g('首字母' + L + '动画列表</a>'),
                          b'<div id=' + dq + b'list_border' + dq + b'>')
            seen += list(zip(groups(r'<dl><dt><a href="(.*?)"', sec), groups(r'<img src="(.*?)"', sec),
                             groups(r'<dl><dt><a href="[\s\S]+?" title="(.*?)" target=', sec)))
        assert seen == [(g(a.link), g(a.cover), g(a.title)) for a in expect], L
    # Animation search.
    for kw, found in ANIME_KEYWORDS.items():
        text = pg(ANIME, '/so/1/%s/' % keyhex(kw))
        n = int(number(between(text, g('下一页</a><a href=') + dq + b'/so/', g('/' + kw))))
        pages = n or 1
        total = 0
        for k in range(1, pages + 1):
            sec = between(pg(ANIME, '/so/%d/%s/' % (k, keyhex(kw))), g('动画搜索结果'), g('漫画搜索结果'))
            a, b, t = (groups(r'<p><em><a href="(.*?)"', sec), groups(r'<img src="(.*?)"', sec),
                       groups(r'<p><em><a href=[\s\S]+?title="(.*?)"', sec))
            assert len(a) == len(b) == len(t) and a
            total += len(a)
        assert total == len(found) + (1 if kw == '猫' else 0), kw
    none = pg(ANIME, '/so/none.html')
    assert not groups(r'<p><em><a href="(.*?)"', between(none, g('动画搜索结果'), g('漫画搜索结果')))
    # Animation front page.
    sec = between(pg(ANIME, '/'), g('最近更新动画片'), b'<div id=' + dq + b'home_ar' + dq + b'>')
    got = list(zip(groups(r'<p><em><a href="(.*?)"', sec), groups(r'<img src="(.*?)"', sec),
                   groups(r'<p><em><a href=[\s\S]+?title="(.*?)"><img', sec)))
    assert got == [(g(items[i].link), g(items[i].cover), g(items[i].title)) for i in ANIME_LATEST]
    # Title and episode pages.
    for a in items:
        text = pg(ANIME, a.link)
        assert between(text, g('<dt><img src=') + dq, dq) == g(a.cover)
        block = between(text, b'<div id=' + dq + b'info_d' + dq + b'><p>', b'</script>')
        links = groups(r'href="(.*?)">', block)
        names = groups(r'href="[\s\S]+?">(.*?)<\/a>', block)
        assert len(links) == len(names) == len(a.episodes)
        for link, (key, _) in zip(links, a.episodes):
            assert between(pg(ANIME, link.decode()), b"player('", b"',") == g(video_id(a, key))
    shinigami = [a for a in items if a.title == '死神'][0]
    kept = [n.split('.') for _, n in shinigami.episodes if len(n.split('.')) <= 2]
    assert kept[5] == ['8', EPISODE_NAMES[7]]


# ----------------------------------------------------------------------------------------

def generate(out):
    placeholder = open(os.path.join(ROOT, 'src', 'assets', 'site_placeholder.gif'), 'rb').read()
    refusal = open(os.path.join(ROOT, 'src', 'assets', 'hotlink_refusal.gif'), 'rb').read()
    comics = build_comics()
    items = build_animations()
    site = Site(out)
    comic_letter_pages(site, comics)
    comic_front_page(site, comics)
    comic_detail_pages(site, comics)
    comic_covers(site, comics, placeholder)
    comic_search_pages(site, comics)
    mirror_pages(site)
    image_host(site, comics, refusal)
    anime_letter_pages(site, items)
    anime_search_pages(site, items)
    anime_front_page(site, items)
    anime_title_pages(site, items)
    anime_covers(site, items)
    player_and_forum(site)
    check(site, comics, items, placeholder)
    site.write()
    return comics, items


def main():
    www = os.path.join(HERE, 'www')
    if '--check' in sys.argv[1:]:
        tmp = tempfile.mkdtemp()
        try:
            generate(tmp)
            cmp = filecmp.dircmp(tmp, www)
            diffs = []

            def walk(d, rel):
                diffs.extend(os.path.join(rel, f) for f in d.left_only + d.right_only + d.diff_files)
                for name, sub in d.subdirs.items():
                    walk(sub, os.path.join(rel, name))
            walk(cmp, '')
            for d in diffs:
                print('differs:', d)
            print('same' if not diffs else '%d differences' % len(diffs))
            return 1 if diffs else 0
        finally:
            shutil.rmtree(tmp)
    if os.path.isdir(www):
        shutil.rmtree(www)
    generate(www)
    count = sum(len(f) for _, _, f in os.walk(www))
    print('wrote %d files under %s' % (count, www))
    return 0


if __name__ == '__main__':
    sys.exit(main())
