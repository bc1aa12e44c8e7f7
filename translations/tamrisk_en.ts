<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Tamrisk</name>
    <message>
        <source>ﾄﾞﾗｲﾌﾞの情報</source>
        <translation>drive information</translation>
    </message>
    <message>
        <source>1ｸﾗｽﾀ当たりのｾｸﾀ数:</source>
        <translation>Sectors per cluster: </translation>
    </message>
    <message>
        <source>1ｾｸﾀ当たりのﾊﾞｲﾄ数:</source>
        <translation>Bytes per sector: </translation>
    </message>
    <message>
        <source>使用可能ｸﾗｽﾀ数:</source>
        <translation>Free clusters: </translation>
    </message>
    <message>
        <source>全ｸﾗｽﾀ数:</source>
        <translation>Total clusters: </translation>
    </message>
    <message>
        <source>除外あり</source>
        <translation>exclusions</translation>
    </message>
    <message>
        <source>ﾊｰﾄﾞﾘﾝｸは1回(重複 %1 ﾊﾞｲﾄ)</source>
        <translation>hard links once (%1 bytes not counted twice)</translation>
    </message>
    <message>
        <source>他のﾌｧｲﾙｼｽﾃﾑも</source>
        <translation>other file systems too</translation>
    </message>
    <message>
        <source>完全には読めなかったﾌｫﾙﾀﾞ %1</source>
        <translation>folders not read completely: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>全容量 %1M</source>
        <translation>Capacity %1M</translation>
    </message>
    <message>
        <source>未使用 %1M</source>
        <translation>Free %1M</translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 未調査</source>
        <translation>Files: not scanned</translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 %1</source>
        <translation>Files %1</translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 未調査</source>
        <translation>Folders: not scanned</translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 %1</source>
        <translation>Folders %1</translation>
    </message>
    <message>
        <source>%1 ﾊﾞｲﾄ/ｸﾗｽﾀ</source>
        <translation>%1 bytes/cluster</translation>
    </message>
    <message>
        <source>全容量 999,999M</source>
        <translation>Capacity 999,999M</translation>
    </message>
    <message>
        <source>使用済 999,999M</source>
        <translation>Free 999,999M</translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ数 99999999</source>
        <translation>Files 99999999</translation>
    </message>
    <message>
        <source>全ﾌｫﾙﾀﾞ数 99999999</source>
        <translation>Folders 99999999</translation>
    </message>
    <message>
        <source>999999 ﾊﾞｲﾄ/ｸﾗｽﾀ</source>
        <translation>999999 bytes/cluster</translation>
    </message>
    <message>
        <source>フォルダ内のファイル</source>
        <translation>Files in the Folder</translation>
    </message>
    <message>
        <source>最新の情報に更新(&amp;R)</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>このフォルダのファイルをディスクから読み直します (F5)</source>
        <translation>Read the files of this folder from the disk again (F5)</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>サイズ(バイト)</source>
        <translation>Size (bytes)</translation>
    </message>
    <message>
        <source>クラスタ単位(バイト)</source>
        <translation>In clusters (bytes)</translation>
    </message>
    <message>
        <source>割合</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>シンボリックリンク</source>
        <translation>Symbolic link</translation>
    </message>
    <message>
        <source>名前付きパイプ</source>
        <translation>Named pipe</translation>
    </message>
    <message>
        <source>ソケット</source>
        <translation>Socket</translation>
    </message>
    <message>
        <source>キャラクタデバイス</source>
        <translation>Character device</translation>
    </message>
    <message>
        <source>ブロックデバイス</source>
        <translation>Block device</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>%1 を読み込み中… %2 個</source>
        <translation>Reading %1… %2 so far</translation>
    </message>
    <message>
        <source>%1 のファイル %2 個&#x3000;合計 %3 バイト（クラスタ単位 %4 バイト）</source>
        <translation>%1: %2 file(s), %3 bytes in all (%4 bytes in whole clusters)</translation>
    </message>
    <message>
        <source>このフォルダの中を読めませんでした（%1）。</source>
        <translation>The contents of this folder could not be read (%1).</translation>
    </message>
    <message>
        <source>一覧の途中で読み取りエラーが起きたため、読めた分だけを表示しています。</source>
        <translation>A read error stopped the listing part way: only what could be read is shown.</translation>
    </message>
    <message>
        <source>%1 個の項目は大きさを調べられなかったため、表示していません。</source>
        <translation>%1 item(s) whose size could not be read are not shown.</translation>
    </message>
    <message>
        <source>%1 個のファイルは調査の除外パターンに合うため、表示していません。</source>
        <translation>%1 file(s) matching the scan&apos;s exclusion patterns are not shown.</translation>
    </message>
    <message>
        <source>名前が多すぎるため、一覧は途中までです。</source>
        <translation>There are too many names: the list is cut short.</translation>
    </message>
    <message>
        <source>調査の後に、このフォルダのファイルが変わっています（調査時は %1 個 %2 バイト）。ツリーの大きさは調査時のままです。</source>
        <translation>The files of this folder have changed since the scan (then %1 file(s), %2 bytes). The tree still shows the sizes of the scan.</translation>
    </message>
    <message>
        <source>調査の後に、このフォルダは更新されています（%1）。ファイルの名前が変わったかもしれません。</source>
        <translation>This folder has been modified since the scan (%1). Files may have been renamed.</translation>
    </message>
    <message>
        <source>「このフォルダを再調査」で結果を更新できます。</source>
        <translation> &quot;Rescan This Folder&quot; brings the result up to date.</translation>
    </message>
    <message>
        <source>調査ではこのフォルダを読み切れなかったため、調査時とは比べられません。</source>
        <translation>The scan could not read this folder completely, so it cannot be compared with the scan.</translation>
    </message>
    <message>
        <source>このフォルダは別のファイルシステムにあるなどの理由で、調査では中を調べていません。</source>
        <translation>The scan did not look inside this folder (it is on another file system, for example).</translation>
    </message>
    <message>
        <source>このフォルダは今の調査結果にありません。</source>
        <translation>This folder is not in the current scan result.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>調査結果をテキストの報告として名前を付けて保存します
名前を付けて保存</source>
        <translation>Save the scan result as a text report under a new name
Save As</translation>
    </message>
    <message>
        <source>名前を付けて保存(CSV形式)(&amp;C)</source>
        <translation>Save as &amp;CSV...</translation>
    </message>
    <message>
        <source>調査結果を CSV 形式で保存します
CSV形式で保存</source>
        <translation>Save the scan result as a CSV file
Save as CSV</translation>
    </message>
    <message>
        <source>Tamriskの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>アプリケーションを終了します
終了</source>
        <translation>Quit the application
Exit</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>クリップボードにコピー(&amp;C)</source>
        <translation>&amp;Copy to Clipboard</translation>
    </message>
    <message>
        <source>クリップボードにコピー
コピー</source>
        <translation>Copy the report to the clipboard
Copy</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>クラスタを考慮する(&amp;C)</source>
        <translation>Count Whole &amp;Clusters</translation>
    </message>
    <message>
        <source>クラスタサイズを考慮する
クラスタサイズを考慮する／しない</source>
        <translation>Show sizes rounded up to whole clusters
Count whole clusters on or off</translation>
    </message>
    <message>
        <source>全フォルダを展開する(&amp;O)</source>
        <translation>&amp;Expand All Folders</translation>
    </message>
    <message>
        <source>すべてのフォルダを展開します
全フォルダを展開</source>
        <translation>Expand every folder
Expand all folders</translation>
    </message>
    <message>
        <source>フォルダをたたむ(&amp;F)</source>
        <translation>&amp;Fold Folders</translation>
    </message>
    <message>
        <source>フォルダをたたみます
フォルダをたたむ</source>
        <translation>Fold the folders
Fold folders</translation>
    </message>
    <message>
        <source>名前順(&amp;N)</source>
        <translation>Sort by &amp;Name</translation>
    </message>
    <message>
        <source>フォルダを名前順に並べます
名前順</source>
        <translation>Sort the folders by name
Sort by name</translation>
    </message>
    <message>
        <source>サイズ順(&amp;O)</source>
        <translation>Sort by Si&amp;ze</translation>
    </message>
    <message>
        <source>フォルダをサイズ順に並べます
サイズ順</source>
        <translation>Sort the folders by size
Sort by size</translation>
    </message>
    <message>
        <source>ドライブ情報(&amp;D)</source>
        <translation>&amp;Drive Information</translation>
    </message>
    <message>
        <source>選択したドライブの情報を表示します
ドライブ情報</source>
        <translation>Show information on the selected drive
Drive information</translation>
    </message>
    <message>
        <source>大きいファイル一覧(&amp;L)</source>
        <translation>&amp;Largest Files</translation>
    </message>
    <message>
        <source>調べたフォルダの中の大きいファイルを一覧にします
大きいファイル一覧</source>
        <translation>List the largest files in the scanned folder
Largest files</translation>
    </message>
    <message>
        <source>このフォルダのファイル(&amp;I)</source>
        <translation>F&amp;iles in This Folder</translation>
    </message>
    <message>
        <source>選んだフォルダの中のファイルをディスクから読んで一覧にします
このフォルダのファイル</source>
        <translation>Read the files in the selected folder from the disk and list them
Files in this folder</translation>
    </message>
    <message>
        <source>ツリーマップ(&amp;M)</source>
        <translation>Tree&amp;map</translation>
    </message>
    <message>
        <source>フォルダの大きさを面積で表す図の表示/非表示を切り替えます
ツリーマップの表示切り替え</source>
        <translation>Show or hide the map that draws folder sizes as areas
Show or hide the treemap</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>ツール バーの表示/非表示を切り替えます
ツール バーの表示切り替え</source>
        <translation>Show or hide the toolbar
Show or hide the toolbar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>ステータス バーの表示/非表示を切り替えます
ステータス バーの表示切り替え</source>
        <translation>Show or hide the status bar
Show or hide the status bar</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>オプション(&amp;O)</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>オプションを設定します
オプション</source>
        <translation>Set the options
Options</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>Tamrisk &amp;Help</translation>
    </message>
    <message>
        <source>ヘルプを表示します
ヘルプ</source>
        <translation>Show the help page
Help</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(Tamrisk) (&amp;A)...</source>
        <translation>&amp;About Tamrisk...</translation>
    </message>
    <message>
        <source>プログラムの情報、バージョン、著作権を表示します
バージョン情報</source>
        <translation>Show the program&apos;s information, version and copyright
About</translation>
    </message>
    <message>
        <source>ファイルマネージャで開く(&amp;O)</source>
        <translation>&amp;Open in File Manager</translation>
    </message>
    <message>
        <source>このフォルダをファイルマネージャで開きます</source>
        <translation>Open this folder in the file manager</translation>
    </message>
    <message>
        <source>パスをコピー(&amp;C)</source>
        <translation>&amp;Copy Path</translation>
    </message>
    <message>
        <source>このフォルダのパスをクリップボードにコピーします</source>
        <translation>Copy the path of this folder to the clipboard</translation>
    </message>
    <message>
        <source>このフォルダの中のファイルをディスクから読んで一覧にします</source>
        <translation>Read the files in this folder from the disk and list them</translation>
    </message>
    <message>
        <source>このフォルダを再調査(&amp;R)</source>
        <translation>&amp;Rescan This Folder</translation>
    </message>
    <message>
        <source>このフォルダだけを調べ直し、結果を置き換えます</source>
        <translation>Scan only this folder again and replace its part of the result</translation>
    </message>
    <message>
        <source>このフォルダを新しく調査(&amp;N)</source>
        <translation>Scan This Folder as &amp;New</translation>
    </message>
    <message>
        <source>このフォルダを選択して、新しい結果として調査します</source>
        <translation>Select this folder and scan it as a new result</translation>
    </message>
    <message>
        <source>ごみ箱に移動(&amp;D)...</source>
        <translation>Move to &amp;Trash...</translation>
    </message>
    <message>
        <source>このフォルダをごみ箱に移動し、合計から差し引きます</source>
        <translation>Move this folder to the trash and take it off the totals</translation>
    </message>
    <message>
        <source>フォルダをツリーで表示(&amp;S)</source>
        <translation>&amp;Show Folder in Tree</translation>
    </message>
    <message>
        <source>このファイルのあるフォルダをツリーで開いて選びます</source>
        <translation>Open and select the folder of this file in the tree</translation>
    </message>
    <message>
        <source>このファイルをファイルマネージャで、フォルダの中に選んで表示します</source>
        <translation>Show this file selected in its folder in the file manager</translation>
    </message>
    <message>
        <source>このファイルのパスをクリップボードにコピーします</source>
        <translation>Copy the path of this file to the clipboard</translation>
    </message>
    <message>
        <source>このファイルをごみ箱に移動し、合計から差し引きます</source>
        <translation>Move this file to the trash and take it off the totals</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)</source>
        <translation>About Tamrisk</translation>
    </message>
    <message>
        <source>使い方: ヘルプと README.md</source>
        <translation>How to use: Help and README.md</translation>
    </message>
    <message>
        <source>不具合の報告: issue tracker</source>
        <translation>Report bugs: issue tracker</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>検索しています</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>起動と同時に調査開始</source>
        <translation>Scan at start-up</translation>
    </message>
    <message>
        <source>色変更</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>占有率大の色</source>
        <translation>Large shares</translation>
    </message>
    <message>
        <source>占有率小の色</source>
        <translation>Small shares</translation>
    </message>
    <message>
        <source>100%の値</source>
        <translation>100% is</translation>
    </message>
    <message>
        <source>全使用容量（従来通り）</source>
        <translation>Used space (classic)</translation>
    </message>
    <message>
        <source>ドライブの全容量</source>
        <translation>Drive capacity</translation>
    </message>
    <message>
        <source>占有率大のしきい値(%)</source>
        <translation>Large share from (%)</translation>
    </message>
    <message>
        <source>ﾄﾞﾗｲﾌﾞﾎﾞﾀﾝの折り返し数
(0で折り返ししない)</source>
        <translation>Drive buttons per row
(0: no wrapping)</translation>
    </message>
    <message>
        <source>調査中フォルダ名を表示しない（高速化）</source>
        <translation>Hide the folder being read (faster)</translation>
    </message>
    <message>
        <source>ﾀﾞｲｱﾛｸﾞ</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>大きいファイル一覧の件数(0で作らない)</source>
        <translation>Largest files to list (0: none)</translation>
    </message>
    <message>
        <source>調査のスレッド数(0で自動)</source>
        <translation>Scan threads (0: automatic)</translation>
    </message>
    <message>
        <source>ハードリンクは最初の1つだけ数える</source>
        <translation>Count hard links only once</translation>
    </message>
    <message>
        <source>他のファイルシステムにも入る</source>
        <translation>Enter other file systems</translation>
    </message>
    <message>
        <source>除外するパターン(1行に1つ)</source>
        <translation>Exclusions, one per line</translation>
    </message>
    <message>
        <source>ドライブ情報</source>
        <translation>Drive Information</translation>
    </message>
    <message>
        <source>オプションプロパティ</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>ﾚﾃﾞｨ</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>お知らせ</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>現在このドライブは使えません</source>
        <translation>This drive cannot be used now</translation>
    </message>
    <message>
        <source>検索を開始できませんでした</source>
        <translation>The scan could not be started</translation>
    </message>
    <message>
        <source>検索を最後まで行えませんでした</source>
        <translation>The scan could not be finished</translation>
    </message>
    <message>
        <source>フォルダ（ディレクトリ）をドロップしてください</source>
        <translation>Please drop a folder (directory)</translation>
    </message>
    <message>
        <source>上の階層へ戻る</source>
        <translation>Up one level</translation>
    </message>
    <message>
        <source>調査したいフォルダの選択</source>
        <translation>Choose the folder to scan</translation>
    </message>
    <message>
        <source>調査を開始します</source>
        <translation>Start the scan</translation>
    </message>
    <message>
        <source>を選択</source>
        <translation>: select this drive</translation>
    </message>
    <message>
        <source>ごみ箱に移動</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>フォルダ「%1」とその中のすべてをごみ箱に移動しますか？</source>
        <translation>Move the folder &quot;%1&quot; and everything in it to the trash?</translation>
    </message>
    <message>
        <source>ファイル「%1」をごみ箱に移動しますか？</source>
        <translation>Move the file &quot;%1&quot; to the trash?</translation>
    </message>
    <message>
        <source>ごみ箱に移動できませんでした。</source>
        <translation>Could not move it to the trash.</translation>
    </message>
    <message>
        <source>このフォルダのあるファイルシステムには使えるごみ箱がないため、ごみ箱に移動しませんでした。何も削除していません。</source>
        <translation>The file system of this folder has no trash that can be used, so nothing was moved to the trash. Nothing was deleted.</translation>
    </message>
    <message>
        <source>調査したフォルダとドライブそのものは、ごみ箱に移動できません。</source>
        <translation>The scanned folder itself and whole drives cannot be moved to the trash.</translation>
    </message>
    <message>
        <source>このフォルダは見つかりません。移動または削除されたようです。上のフォルダを再調査してください。</source>
        <translation>This folder cannot be found: it seems to have been moved or deleted. Rescan the folder above it.</translation>
    </message>
    <message>
        <source>このフォルダは別のファイルシステムにあり、この調査では中を調べていません。「このフォルダを新しく調査」で調べられます。</source>
        <translation>This folder is on another file system, and this scan did not look inside it. &quot;Scan This Folder as New&quot; scans it.</translation>
    </message>
    <message>
        <source>このフォルダを選択できませんでした。</source>
        <translation>This folder could not be selected.</translation>
    </message>
    <message>
        <source>ファイルマネージャを開けませんでした。</source>
        <translation>The file manager could not be opened.</translation>
    </message>
    <message>
        <source>フォルダを開く既定のアプリケーション「%1」はディスクの使用量を調べるソフトのため、フォルダを渡しませんでした。</source>
        <translation>The default application for folders, &quot;%1&quot;, is a disk usage analyser, so the folder was not handed to it.</translation>
    </message>
    <message>
        <source>パスは「パスをコピー」でコピーできます。</source>
        <translation>&quot;Copy Path&quot; copies the path.</translation>
    </message>
    <message>
        <source>フォルダ「%1」をごみ箱に移動しました。</source>
        <translation>The folder &quot;%1&quot; was moved to the trash.</translation>
    </message>
    <message>
        <source>ファイル「%1」をごみ箱に移動しました。</source>
        <translation>The file &quot;%1&quot; was moved to the trash.</translation>
    </message>
    <message>
        <source>ディスクの空き容量は、ごみ箱を空にするまで増えません。</source>
        <translation> The free space on the disk grows only when the trash is emptied.</translation>
    </message>
    <message>
        <source>ごみ箱の大きさ </source>
        <translation>Size of the trash: </translation>
    </message>
    <message>
        <source> 以上（すべては数えられませんでした）</source>
        <translation> or more (not everything could be counted)</translation>
    </message>
    <message>
        <source>%1 直下のファイル</source>
        <translation>Files directly in %1</translation>
    </message>
    <message>
        <source>%1 内の小さな項目 %2 個</source>
        <translation>%1: %2 small item(s)</translation>
    </message>
    <message>
        <source>ヘルプのページが見つかりません。
次の場所にあるはずのファイルです:
%1</source>
        <translation>The help page cannot be found.
It should be this file:
%1</translation>
    </message>
    <message>
        <source>ブラウザでヘルプを開けませんでした。
ヘルプのページは次の場所にあります:
%1</source>
        <translation>The help could not be opened in a browser.
The help page is here:
%1</translation>
    </message>
    <message>
        <source>無効なﾌｧｲﾙ名です。</source>
        <translation>The file name is not valid.</translation>
    </message>
    <message>
        <source>ﾄﾞｷｭﾒﾝﾄの保存に失敗しました。</source>
        <translation>The document could not be saved.</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>すべてのﾌｧｲﾙ (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>CSVファイル名の指定</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>CSVファイルを書き込めませんでした。
</source>
        <translation>The CSV file could not be written.
</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>正の整数を入力してください。</source>
        <translation>Please enter a whole number of 0 or more.</translation>
    </message>
    <message>
        <source>整数を入力してください。</source>
        <translation>Please enter a whole number.</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>折り返し数を変更したときはTamriskを再起動してください。</source>
        <translation>Restart Tamrisk for the new number of drive buttons per row.</translation>
    </message>
    <message>
        <source>yyyy/MM/dd HH:mm:ss</source>
        <translation>yyyy-MM-dd HH:mm:ss</translation>
    </message>
    <message>
        <source>フォルダ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>大きいファイル一覧</source>
        <translation>Largest Files</translation>
    </message>
    <message>
        <source>調査の結果がありません。</source>
        <translation>There is no scan result.</translation>
    </message>
    <message>
        <source>大きいファイル一覧は作られていません（オプションの「検索」で件数を指定します）。</source>
        <translation>No list of the largest files was made (set how many on the Scan page of the options).</translation>
    </message>
    <message>
        <source>%1 の中の大きいファイル %2 件</source>
        <translation>The largest files in %1: %2</translation>
    </message>
    <message>
        <source>言語の変更は、次にTamriskを起動したときから有効になります。</source>
        <translation>The new language applies from the next start of Tamrisk.</translation>
    </message>
    <message>
        <source>言語 (Language)</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>端末で開く(&amp;T)</source>
        <translation>Open in Ter&amp;minal</translation>
    </message>
    <message>
        <source>このフォルダで端末を開きます</source>
        <translation>Opens a terminal in this folder</translation>
    </message>
    <message>
        <source>このファイルのあるフォルダで端末を開きます</source>
        <translation>Opens a terminal in this file&apos;s folder</translation>
    </message>
    <message>
        <source>端末を開けませんでした。</source>
        <translation>Could not open a terminal.</translation>
    </message>
    <message>
        <source>端末のアプリケーション（xdg-terminal-exec または x-terminal-emulator）が見つかりません。</source>
        <translation>Neither xdg-terminal-exec nor x-terminal-emulator was found.</translation>
    </message>
    <message>
        <source>調査結果を保存(&amp;R)...</source>
        <translation>Save &amp;Result...</translation>
    </message>
    <message>
        <source>調査結果をあとで開けるファイルに保存します
調査結果を保存</source>
        <translation>Save the scan result to a file that can be opened later
Save result</translation>
    </message>
    <message>
        <source>調査結果を開く(&amp;P)...</source>
        <translation>O&amp;pen Result...</translation>
    </message>
    <message>
        <source>保存した調査結果か ncdu の出力を開きます
調査結果を開く</source>
        <translation>Open a saved scan result or an ncdu export
Open result</translation>
    </message>
    <message>
        <source>増加順(&amp;G)</source>
        <translation>Sort by &amp;Growth</translation>
    </message>
    <message>
        <source>フォルダを比較する調査結果からの増加が大きい順に並べます
増加順</source>
        <translation>Sort the folders by how much they grew since the compared result
Sort by growth</translation>
    </message>
    <message>
        <source>比較する調査結果(&amp;E)...</source>
        <translation>Compare &amp;With Saved Result...</translation>
    </message>
    <message>
        <source>以前に保存した調査結果を選び、それからの増減を表示します
比較する調査結果</source>
        <translation>Choose an earlier saved result and show the change since then
Compare with saved result</translation>
    </message>
    <message>
        <source>比較を終える(&amp;Q)</source>
        <translation>End Com&amp;parison</translation>
    </message>
    <message>
        <source>比較をやめ、増減の表示を消します
比較を終える</source>
        <translation>Stop comparing and hide the changes
End comparison</translation>
    </message>
    <message>
        <source>報告とCSVに増減の列を付ける(&amp;H)</source>
        <translation>C&amp;hange Column in Report and CSV</translation>
    </message>
    <message>
        <source>保存する報告と CSV に比較からの増減の列を付けます
増減の列</source>
        <translation>Add a column with the change since the compared result to saved reports and CSV files
Change column</translation>
    </message>
    <message>
        <source>増加分の色</source>
        <translation>Growth</translation>
    </message>
    <message>
        <source>調査結果を保存</source>
        <translation>Save Result</translation>
    </message>
    <message>
        <source>調査結果を開く</source>
        <translation>Open Result</translation>
    </message>
    <message>
        <source>比較する調査結果</source>
        <translation>Compare With Saved Result</translation>
    </message>
    <message>
        <source>Tamriskの調査結果 (*.tamrisk)</source>
        <translation>Tamrisk results (*.tamrisk)</translation>
    </message>
    <message>
        <source>調査結果 (*.tamrisk *.json *.json.gz *.json.zst *.ncdu *.gz *.zst)</source>
        <translation>Scan results (*.tamrisk *.json *.json.gz *.json.zst *.ncdu *.gz *.zst)</translation>
    </message>
    <message>
        <source>ncduの出力のクラスタサイズ(&amp;K):</source>
        <translation>Cluster size of an ncdu export (&amp;K):</translation>
    </message>
    <message>
        <source>Tamriskが書いていないncduの出力だけに使います（既定 %1 バイト、0でクラスタを考慮しない）</source>
        <translation>Used only for ncdu exports that Tamrisk did not write (default %1 bytes; 0: exact sizes)</translation>
    </message>
    <message>
        <source>調査結果を読み込んでいます
%1</source>
        <translation>Reading the scan result
%1</translation>
    </message>
    <message>
        <source>調査結果を読み込めませんでした。</source>
        <translation>The scan result could not be read.</translation>
    </message>
    <message>
        <source>調査結果を保存できませんでした。</source>
        <translation>The scan result could not be saved.</translation>
    </message>
    <message>
        <source>保存された調査結果（%1）</source>
        <translation>Saved result (%1)</translation>
    </message>
    <message>
        <source>日時不明</source>
        <translation>time unknown</translation>
    </message>
    <message>
        <source>このncduの出力にはクラスタサイズがないため、%1 バイトのクラスタとして丸めています</source>
        <translation>This ncdu export names no cluster size: sizes are rounded to %1-byte clusters</translation>
    </message>
    <message>
        <source>%1 の結果と比較中（新規 %2、消えた %3）</source>
        <translation>Comparing with the result of %1 (%2 new, %3 gone)</translation>
    </message>
    <message>
        <source>%1 の調査結果と比較しています。
新しいフォルダ %2 個、消えたフォルダ %3 個（%4 バイト）。</source>
        <translation>Comparing with the scan result of %1.
%2 new folder(s), %3 folder(s) gone (%4 bytes).</translation>
    </message>
    <message>
        <source>消えたフォルダ（大きい順）:</source>
        <translation>Folders gone (largest first):</translation>
    </message>
    <message>
        <source>ほか %1 個</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>新規</source>
        <translation>new</translation>
    </message>
    <message>
        <source>比較する結果が開かれていません。先に調査するか、調査結果を開いてください。</source>
        <translation>There is no result to compare with. Scan first, or open a scan result.</translation>
    </message>
    <message>
        <source>この調査結果は保存されたもので、フォルダ「%1」は今ディスクにありません。この操作はできません。</source>
        <translation>This is a saved result, and the folder &quot;%1&quot; is not on the disk now. This cannot be done.</translation>
    </message>
    <message>
        <source>この調査結果は保存されたもの（%1）で、ディスクの今の中身とは違うかもしれません。
「%2」をディスク上で操作しますか？</source>
        <translation>This is a saved result (%1) and may differ from what is on the disk now.
Act on &quot;%2&quot; on the disk?</translation>
    </message>
    <message>
        <source> ﾊﾞｲﾄ</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>フォルダツリー</source>
        <translation>Folder tree</translation>
    </message>
    <message>
        <source>容量の割合のグラフ</source>
        <translation>Share of space graph</translation>
    </message>
    <message>
        <source>ツリーマップ</source>
        <translation>Treemap</translation>
    </message>
    <message>
        <source>ツールバー</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>ツールバーの残りを表示</source>
        <translation>Show the rest of the toolbar</translation>
    </message>
    <message>
        <source>ステータスバー</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>調査するドライブとフォルダ</source>
        <translation>Drive and folder to scan</translation>
    </message>
    <message>
        <source>区切り線</source>
        <translation>Splitter</translation>
    </message>
    <message>
        <source>ウィンドウのサイズ変更</source>
        <translation>Resize the window</translation>
    </message>
    <message>
        <source>ドライブと調査結果の情報</source>
        <translation>Drive and scan figures</translation>
    </message>
    <message>
        <source>完全には読めなかったフォルダ</source>
        <translation>not read completely</translation>
    </message>
    <message>
        <source>更新日時順(&amp;U)</source>
        <translation>Sort by &amp;Age</translation>
    </message>
    <message>
        <source>フォルダを中の最も新しいファイルの更新日時順に並べます
更新日時順</source>
        <translation>Sort the folders by their newest file, the newest first
Sort by age</translation>
    </message>
    <message>
        <source>ファイルの種類(&amp;K)</source>
        <translation>File &amp;Kinds</translation>
    </message>
    <message>
        <source>調べたファイルを拡張子ごとに集計して一覧にします
ファイルの種類</source>
        <translation>List the scanned files by extension, with their counts and sizes
File kinds</translation>
    </message>
    <message>
        <source>グラフに最新の更新日を表示</source>
        <translation>Show the newest date in the graph</translation>
    </message>
    <message>
        <source>（拡張子なし）</source>
        <translation>(no extension)</translation>
    </message>
    <message>
        <source>ファイルの種類</source>
        <translation>File Kinds</translation>
    </message>
    <message>
        <source>ファイル数</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>%1 のファイル %2 個の種類</source>
        <translation>Kinds of the %2 file(s) in %1</translation>
    </message>
    <message>
        <source>調査のときの集計です（その後の再調査やごみ箱への移動は含みません）。</source>
        <translation>As counted by the scan (later rescans and moves to the trash are not in it).</translation>
    </message>
    <message>
        <source>ダブルクリック（Enter）で大きいファイル一覧をその種類に絞ります。</source>
        <translation>Double-click (Enter) narrows the largest files to that kind.</translation>
    </message>
    <message>
        <source>種類「%1」の大きいファイル %2 件</source>
        <translation>The largest files of kind &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>すべて表示(&amp;A)</source>
        <translation>Show &amp;All</translation>
    </message>
</context>
</TS>
