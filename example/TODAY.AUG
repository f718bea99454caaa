; TODAY.AUG - events for August, example board
; S = event, B = birthday, R = reminder; key MMDD in columns 2-5.
; A C in column 10 continues the entry above it on a second line.
; A digit 1-7 in column 10 of a reminder ties it to a weekday (1 = Sunday).
S08011774 Joseph Priestley isolates oxygen, which he calls dephlogisticated air.
S08011981 MTV goes on the air with the video for Video Killed the Radio Star.
B08011819 Herman Melville, author of Moby-Dick, is born.
R0801     Civic Holiday weekend planning: post your plans in the Chatter base.
R0801    2Civic Holiday: the board office is closed; the board runs as usual.
R0801    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0801    4Wednesday is double-time day: 90 minutes online for all callers.
S08021776 Most delegates sign the engrossed Declaration of Independence.
S08021990 Iraqi forces invade Kuwait.
R0802    2Civic Holiday: the board office is closed; the board runs as usual.
R0802    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0802    4Wednesday is double-time day: 90 minutes online for all callers.
S08031492 Christopher Columbus sets sail from Palos, Spain, with three ships.
S08032004 The MESSENGER probe is launched toward the planet Mercury.
R0803     Summer picnic sign-up sheet is in Bulletin 4. Bring a dish!
R0803    2Civic Holiday: the board office is closed; the board runs as usual.
R0803    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0803    4Wednesday is double-time day: 90 minutes online for all callers.
S08041914 Britain declares war on Germany after Belgium is invaded.
S08041944 Anne Frank and her family are found and arrested in Amsterdam.
B08041792 Percy Bysshe Shelley, English poet, is born.
B08041961 Barack Obama, 44th US president, is born.
R0804    2Civic Holiday: the board office is closed; the board runs as usual.
R0804    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0804    4Wednesday is double-time day: 90 minutes online for all callers.
S08051962 Nelson Mandela is arrested in South Africa.
S08051963 Britain, the US and the USSR sign a treaty banning most nuclear tests.
S08052011 The Juno spacecraft is launched toward Jupiter.
B08051930 Neil Armstrong, first person to walk on the Moon, is born.
R0805    2Civic Holiday: the board office is closed; the board runs as usual.
R0805    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0805    4Wednesday is double-time day: 90 minutes online for all callers.
S08061926 Gertrude Ederle becomes the first woman to swim the English Channel.
S08061945 An American bomber drops an atomic bomb on Hiroshima.
S08061991 Tim Berners-Lee posts a public summary of his World Wide Web project.
B08061881 Alexander Fleming, discoverer of penicillin, is born.
B08061911 Lucille Ball, American comic actress, is born.
R0806    2Civic Holiday: the board office is closed; the board runs as usual.
R0806    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0806    4Wednesday is double-time day: 90 minutes online for all callers.
S08071964 Congress passes the Gulf of Tonkin Resolution.
S08071974 Philippe Petit walks a tightrope between the Twin Towers in New York.
R0807    2Civic Holiday: the board office is closed; the board runs as usual.
R0807    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0807    4Wednesday is double-time day: 90 minutes online for all callers.
S08081963 The Great Train Robbery takes place in Buckinghamshire, England.
S08081974 Richard Nixon announces on television that he will resign.
R0808    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0808    4Wednesday is double-time day: 90 minutes online for all callers.
S08091945 A second atomic bomb is dropped, on Nagasaki.
S08091965 Singapore leaves Malaysia and becomes an independent republic.
S08091974 Gerald Ford is sworn in as president after Nixon resigns.
R0809    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0809    4Wednesday is double-time day: 90 minutes online for all callers.
S08101792 A Paris crowd storms the Tuileries Palace.
S08101821 Missouri becomes the 24th US state.
S08101846 The Smithsonian Institution is established in Washington.
R0810    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0810    4Wednesday is double-time day: 90 minutes online for all callers.
S08111965 Rioting breaks out in the Watts district of Los Angeles.
S08111999 A total eclipse of the Sun is seen across Europe.
R0811    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0811    4Wednesday is double-time day: 90 minutes online for all callers.
S08121960 Echo 1, a giant reflecting balloon, is launched as a relay satellite.
S08121981 IBM introduces its Personal Computer, the model 5150.
S0812    CIt has an Intel 8088 processor running at 4.77 MHz.
B08121887 Erwin Schrodinger, Austrian physicist, is born.
R0812     Happy birthday to the IBM PC! Vintage software area open all day.
R0812    CType F at the main menu, then pick area 12.
R0812    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0812    4Wednesday is double-time day: 90 minutes online for all callers.
S08131961 East Germany begins sealing off West Berlin; the Berlin Wall rises.
S0813    CIt stands until November 1989.
B08131899 Alfred Hitchcock, film director, is born in London.
R0813    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0813    4Wednesday is double-time day: 90 minutes online for all callers.
S08141935 President Franklin Roosevelt signs the Social Security Act.
S08141947 Pakistan becomes an independent country.
R0814     Monthly net meeting tonight at 9 pm in the main chat room.
R0814    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0814    4Wednesday is double-time day: 90 minutes online for all callers.
S08151914 The Panama Canal opens to shipping.
S08151947 India becomes independent from Britain.
S08151969 The Woodstock music festival opens in upstate New York.
B08151769 Napoleon Bonaparte, French emperor, is born in Corsica.
B08151771 Walter Scott, Scottish novelist, is born.
R0815    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0815    4Wednesday is double-time day: 90 minutes online for all callers.
S08161896 Gold is found on Bonanza Creek, starting the Klondike Gold Rush.
S08161977 Elvis Presley dies at his Graceland home in Memphis.
B08161958 Madonna, American singer, is born.
R0816    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0816    4Wednesday is double-time day: 90 minutes online for all callers.
S08171807 Robert Fulton's steamboat sets out on its first trip up the Hudson.
S08171978 Double Eagle II lands in France after the first balloon Atlantic flight.
B08171786 Davy Crockett, American frontiersman, is born.
R0817    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0817    4Wednesday is double-time day: 90 minutes online for all callers.
S08181920 Tennessee ratifies the 19th Amendment, giving US women the vote.
R0818    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0818    4Wednesday is double-time day: 90 minutes online for all callers.
S08191839 The daguerreotype photographic process is made public in Paris.
S08191991 Hard-liners try to overthrow Soviet leader Mikhail Gorbachev.
B08191871 Orville Wright, aviation pioneer, is born.
B08191883 Coco Chanel, French fashion designer, is born.
R0819    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0819    4Wednesday is double-time day: 90 minutes online for all callers.
S08201977 Voyager 2 is launched on its grand tour of the outer planets.
S0820    CIt is the only craft so far to visit Uranus and Neptune.
R0820     Message base cleanup tonight: messages older than 90 days go.
R0820    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0820    4Wednesday is double-time day: 90 minutes online for all callers.
S08211911 The Mona Lisa is stolen from the Louvre in Paris.
S08211959 Hawaii becomes the 50th US state.
R0821    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0821    4Wednesday is double-time day: 90 minutes online for all callers.
S08221485 Richard III is killed at the Battle of Bosworth Field.
S08221864 The first Geneva Convention is signed by twelve nations.
R0822    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0822    4Wednesday is double-time day: 90 minutes online for all callers.
S08231939 Nazi Germany and the Soviet Union sign a non-aggression pact.
R0823    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0823    4Wednesday is double-time day: 90 minutes online for all callers.
S08241814 British troops capture Washington and set the White House on fire.
S08241991 Ukraine declares its independence from the Soviet Union.
S08242006 Astronomers vote to reclassify Pluto as a dwarf planet.
B08241899 Jorge Luis Borges, Argentine writer, is born.
R0824    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0824    4Wednesday is double-time day: 90 minutes online for all callers.
S08251916 The US National Park Service is created.
S08251944 Paris is liberated from German occupation.
S08251991 Linus Torvalds announces a free operating system he is writing.
S0825    CHis post calls it just a hobby; the system grows into Linux.
B08251918 Leonard Bernstein, American composer and conductor, is born.
R0825     Fall file-area contest opens: best text adventure wins 3 months free.
R0825    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0825    4Wednesday is double-time day: 90 minutes online for all callers.
S08261920 The 19th Amendment is certified as part of the US Constitution.
B08261743 Antoine Lavoisier, French chemist, is born.
B08261910 Mother Teresa, missionary and Nobel laureate, is born.
R0826    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0826    4Wednesday is double-time day: 90 minutes online for all callers.
S08271859 Edwin Drake strikes oil at Titusville, Pennsylvania.
S08271883 The volcano Krakatoa explodes, heard thousands of miles away.
B08271908 Lyndon B. Johnson, 36th US president, is born.
R0827    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0827    4Wednesday is double-time day: 90 minutes online for all callers.
S08281963 Martin Luther King Jr. gives his I Have a Dream speech in Washington.
B08281749 Johann Wolfgang von Goethe, German poet, is born.
R0828    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0828    4Wednesday is double-time day: 90 minutes online for all callers.
S08291949 The Soviet Union tests its first atomic bomb.
S08292005 Hurricane Katrina strikes the Gulf Coast near New Orleans.
B08291958 Michael Jackson, American singer, is born.
R0829    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0829    4Wednesday is double-time day: 90 minutes online for all callers.
S08301963 The hotline between Washington and Moscow goes into service.
S08301984 Space Shuttle Discovery makes its first flight.
B08301797 Mary Shelley, author of Frankenstein, is born.
B08301871 Ernest Rutherford, New Zealand-born physicist, is born.
R0830    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0830    4Wednesday is double-time day: 90 minutes online for all callers.
S08311980 Polish strikers win the Gdansk Agreement, leading to Solidarity.
S08311997 Diana, Princess of Wales, dies after a car crash in Paris.
B08311870 Maria Montessori, Italian educator, is born.
R0831     Last day of the month: your download ratio resets at midnight.
R0831    2Sysop's Monday maintenance: the board goes down at 3 am for an hour.
R0831    4Wednesday is double-time day: 90 minutes online for all callers.
