<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<title>Fablewick 论坛</title>
</head>
<body>
<h1>论坛首页</h1>
<ul>
<li>使用问题</li>
<li>意见反馈</li>
</ul>
<div class="foot">本站内容均为示例，作品与人物纯属虚构。</div>
</body>
</html>
